#pragma once
// What the connection frame tests share, on Qt's offscreen platform: one
// application with the frames registered; for a folder driver, the driver
// over a temporary folder and its frame, files written into the folder, and
// a table added through the frame with the import wizard driven by a script.
#include "ConnectionFrames.h"
#include "dsMsgBox.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace vornal::test {

class TFramesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "frames";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance())
            new QApplication(argc, argv);
        RegisterConnectionFrames();
    }
};

template <class Driver, class Frame, class Wizard>
class TFolderFrameFixture : public TFramesTest {
protected:
    void SetUp() override
    {
        SetMessageBoxes(nullptr);
        HeadlessMessageBoxes().clear();
        folder = dir.path() + "/";
        driver.Database = folder;
        std::unique_ptr<IConnectionFrame> made = driver.CreateFrame();
        frame.reset(dynamic_cast<Frame*>(made.release()));
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->eDatabase->text(), folder);
    }

    void Write(const QString& name, const QByteArray& bytes)
    {
        QFile file(folder + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Adds the file at path through the frame, the wizard driven by script;
    // whether the wizard finished (accepted and closed), and in shown whether
    // it was shown at all.
    bool Add(const QString& path, const std::function<void(Wizard&)>& script, bool* shown = nullptr)
    {
        frame->ChooseFile = [&](QWidget*, const QString& start) {
            EXPECT_EQ(QDir(start).absolutePath(), QDir(folder).absolutePath());
            return path;
        };
        bool finished = false;
        if (shown)
            *shown = false;
        frame->ShowWizard = [&](Wizard& wizard) {
            if (shown)
                *shown = true;
            wizard.show();
            script(wizard);
            finished = wizard.result() == QDialog::Accepted && !wizard.isVisible();
            return finished;
        };
        frame->btnAdd->click();
        return finished;
    }

    static QStringList Messages() { return HeadlessMessageBoxes().messages(); }

    QTemporaryDir dir;
    QString folder;
    Driver driver;
    std::unique_ptr<Frame> frame;
};

} // namespace vornal::test
