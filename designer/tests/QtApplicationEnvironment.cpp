// One QApplication for the whole test program, on the offscreen platform,
// with the per-user folders in a temporary folder.
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class QtApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // The three folders are set before the early return, so they point into the temporary
        // folder even when a QApplication already exists.
        qputenv("VORNAL_USER_APPDATA", home_.filePath("appdata").toUtf8());
        qputenv("VORNAL_COMMON_APPDATA", home_.filePath("common").toUtf8());
        qputenv("VORNAL_DOCUMENTS", home_.filePath("documents").toUtf8());
        if (QCoreApplication::instance())
            return;
        // A platform chosen from outside is kept; only an empty value is replaced.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // argc and argv are static because QApplication keeps referring to them for as long as it
        // lives.
        static int argc = 1;
        static char name[] = "vornal_designer_tests";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    QTemporaryDir home_;
    std::unique_ptr<QApplication> app_;
};

// Registered during static initialization, so gtest runs SetUp before any test.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

} // namespace
