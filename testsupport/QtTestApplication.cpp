// One Qt application object for the whole test program, on the offscreen
// platform: fonts, painting and widgets need it. A QApplication when the test
// program links widgets (VORNAL_TEST_QT_WIDGETS), else a QGuiApplication.
#ifdef VORNAL_TEST_QT_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif
#include <gtest/gtest.h>

#include <memory>

namespace {

class QtTestApplication : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (QCoreApplication::instance())
            return;
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "vornal_tests";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<TestApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<TestApplication> app_;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtTestApplication);

} // namespace
