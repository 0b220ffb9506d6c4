#pragma once
// Stand-ins for the desktop in widget tests: file choosers that give queued
// answers, and an opener that records what it was asked to open.
#include "FileDialogs.h"
#include "OpenDocument.h"
#include "ProcessStarter.h"

#include <QQueue>
#include <QStringList>
#include <QUrl>

namespace vornal::test {

class TScriptedFileDialogs : public desktop::IFileDialogs {
public:
    QQueue<QString> OpenAnswers;
    QQueue<QString> SaveAnswers;
    int Asked = 0;
    // The folder the last open and save chooser started in.
    QString OpenDirectory;
    QString SaveDirectory;

    QString GetOpenFileName(QWidget*, const QString&, const QString& Directory = {}) override
    {
        ++Asked;
        OpenDirectory = Directory;
        return OpenAnswers.isEmpty() ? QString() : OpenAnswers.dequeue();
    }
    QString GetSaveFileName(QWidget*, const QString&, const QString&, const QString& Directory = {}) override
    {
        ++Asked;
        SaveDirectory = Directory;
        return SaveAnswers.isEmpty() ? QString() : SaveAnswers.dequeue();
    }
};

// Installs itself as the desktop's opener for its lifetime.
class TRecordingOpener {
public:
    TRecordingOpener()
    {
        desktop::SetUrlOpener([this](const QUrl& url) {
            Opened.append(url);
            return true;
        });
    }
    ~TRecordingOpener() { desktop::SetUrlOpener({}); }
    TRecordingOpener(const TRecordingOpener&) = delete;
    TRecordingOpener& operator=(const TRecordingOpener&) = delete;

    QList<QUrl> Opened;
};

// Installs itself as the desktop's process starter for its lifetime; records
// each program with its arguments and answers with the scripted results.
class TRecordingStarter : public desktop::IProcessStarter {
public:
    struct Call {
        QString Program;
        QStringList Arguments;
    };

    TRecordingStarter() { desktop::SetProcessStarter(this); }
    ~TRecordingStarter() override { desktop::SetProcessStarter(nullptr); }
    TRecordingStarter(const TRecordingStarter&) = delete;
    TRecordingStarter& operator=(const TRecordingStarter&) = delete;

    bool Start(const QString& Program, const QStringList& Arguments) override
    {
        Calls.append({Program, Arguments});
        return Starts;
    }
    void Run(const QString& Program, const QStringList& Arguments, TRunDone Done) override
    {
        Calls.append({Program, Arguments});
        Done(RunExitCode, RunOutput);
    }

    QList<Call> Calls;
    bool Starts = true;
    int RunExitCode = 0;
    QString RunOutput;
};

} // namespace vornal::test
