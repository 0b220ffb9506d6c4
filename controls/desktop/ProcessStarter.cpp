/*
 * Provides the process starter in use: the installed one when set, else a system starter. Its
 * Start counts a zero result from StartProcess as success; Run launches a QProcess parented to the
 * application and later calls Done with the merged, trimmed output and the exit code, or -1 when
 * the program crashed or failed to start.
 */
#include "ProcessStarter.h"

#include "Process.h"

#include <QCoreApplication>
#include <QProcess>

namespace vornal::desktop {

namespace {

class TSystemProcessStarter : public IProcessStarter {
public:
    bool Start(const QString& Program, const QStringList& Arguments) override
    {
        return StartProcess(Program, Arguments, false) == 0;
    }

    void Run(const QString& Program, const QStringList& Arguments, TRunDone Done) override
    {
        auto* process = new QProcess(QCoreApplication::instance());
        process->setProcessChannelMode(QProcess::MergedChannels);
        // Standard input is the null device, so a program that reads input sees end of file at
        // once.
        process->setStandardInputFile(QProcess::nullDevice());
        // Disconnecting before Done stops any later signal from calling finish again; deleteLater
        // frees the process once the handler has returned.
        auto finish = [process, Done = std::move(Done)](int exitCode) {
            const QString output = QString::fromLocal8Bit(process->readAll()).trimmed();
            process->disconnect();
            process->deleteLater();
            Done(exitCode, output);
        };
        QObject::connect(process, &QProcess::finished, process, [process, finish](int exitCode) {
            finish(process->exitStatus() == QProcess::NormalExit ? exitCode : -1);
        });
        QObject::connect(process, &QProcess::errorOccurred, process, [finish](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                finish(-1);
        });
        process->start(Program, Arguments);
    }
};

IProcessStarter* installedStarter = nullptr;

} // namespace

IProcessStarter& ProcessStarter()
{
    static TSystemProcessStarter system;
    return installedStarter ? *installedStarter : system;
}

void SetProcessStarter(IProcessStarter* Starter)
{
    installedStarter = Starter;
}

} // namespace vornal::desktop
