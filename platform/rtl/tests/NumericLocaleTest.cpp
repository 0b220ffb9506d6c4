// The process locale the tables run under: VORNAL_TEST_NUMERIC_LOCALE, when
// set, is made the C locale of the whole program before any test runs (as a Qt
// application does with the user's locale), so the tables show that nothing
// depends on its decimal point.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

namespace {

const char* RequestedLocale()
{
    const char* name = std::getenv("VORNAL_TEST_NUMERIC_LOCALE");
    return name && *name ? name : nullptr;
}

class NumericLocale : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (const char* name = RequestedLocale())
            set_ = std::setlocale(LC_ALL, name) != nullptr;
    }
    static bool set_;
};
bool NumericLocale::set_ = false;

const auto* const environment = ::testing::AddGlobalTestEnvironment(new NumericLocale);

TEST(NumericLocale, IsTheOneAskedFor)
{
    const char* name = RequestedLocale();
    if (!name)
        GTEST_SKIP() << "VORNAL_TEST_NUMERIC_LOCALE is not set";
    ASSERT_TRUE(NumericLocale::set_) << "locale " << name << " is not installed (scripts/setup generates it)";
    EXPECT_EQ(std::string(std::localeconv()->decimal_point), ",");
}

} // namespace
