// One QGuiApplication for the whole test program, on the offscreen platform.
#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {

// Runs before any test is registered to need it: SetUp makes the one QGuiApplication if none
// exists, and TearDown destroys it after all tests.
class QtApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // When a Qt application already exists, no second one is made, and app_ stays null, so
        // TearDown has nothing to reset.
        if (QCoreApplication::instance())
            return;
        // A platform set by the caller is kept; only an unset variable falls back to offscreen, so
        // tests run without a display.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Kept static because QGuiApplication requires argc and argv to stay valid for its whole
        // life, which ends only in TearDown.
        static int argc = 1;
        static char name[] = "vornal_emf_tests";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QGuiApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QGuiApplication> app_;
};

// gtest takes ownership of the environment and calls its SetUp before the first test.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

} // namespace
