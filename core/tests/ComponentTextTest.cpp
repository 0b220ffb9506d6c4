/*
 * Tests the text form of components. ComponentToStrings writes a TdfmSettings tree as lines,
 * StringsToComponent reads it back strictly, and ReadRootFromStrings reads leniently. The lenient
 * reader collects every error and shows them through the message boxes only when asked. The
 * fixture installs headless message boxes before each test, so shown messages can be inspected,
 * and removes them afterwards.
 */
#include "ClassRegistry.h"
#include "ComponentErrors.h"
#include "dfmSettings.h"
#include "dsDfmUtils.h"
#include "dsMsgBox.h"

#include <gtest/gtest.h>

using namespace vornal;

namespace {

// Splits on '\n' only, so each line of a raw string constant becomes one entry.
QStringList Text(const char* text)
{
    return QString::fromUtf8(text).split(u'\n');
}

// A users tree with an unknown property, an unregistered child class and a
// property the items do not publish.
constexpr const char* kFaulty = R"(object TdfmSettings
  Bogus = 1
  Sections = <
    item
      Name = 'ann'
      Colour = clRed
    end>
  object Url1: TDashboardUrl
    Url = 'http://x'
  end
end)";

class DfmUtilsTest : public ::testing::Test {
protected:
    void SetUp() override { SetMessageBoxes(&boxes); }
    void TearDown() override { SetMessageBoxes(nullptr); }
    THeadlessMessageBoxes boxes;
};

TEST_F(DfmUtilsTest, ComponentToStringsAndBackGivesTheSameTree)
{
    TdfmSettings settings;
    TSection* user = settings.Sections()->AddSection("ann");
    // The apostrophe and the CR LF cannot stay inside the quoted text, so they are written as
    // character codes, as the next check shows.
    user->Sections()->AddSection("Password")->SetValue("it's\r\n");
    user->Sections()->AddSection("All")->SetValue("0");
    const QStringList lines = ComponentToStrings(settings);
    EXPECT_EQ(lines.first(), "object TdfmSettings");
    EXPECT_TRUE(lines.contains("          Value = 'it'#39's'#13#10"));

    ASSERT_NE(GetClass(u"TdfmSettings"), nullptr) << "registered when its unit starts";
    TdfmSettings read;
    StringsToComponent(read, lines);
    EXPECT_EQ(ComponentToStrings(read), lines);
    // Found under differently cased names, ANN and password.
    EXPECT_EQ(read.FindSection("ANN")->FindSection("password")->Value(), "it's\r\n");
}

TEST_F(DfmUtilsTest, StringsToComponentRaisesTheFirstReadingError)
{
    TdfmSettings settings;
    try {
        StringsToComponent(settings, Text(kFaulty));
        FAIL();
    } catch (const EReadError& e) {
        EXPECT_EQ(e.message(), "Error reading TdfmSettings.Bogus: Property Bogus does not exist");
    }
    // The strict reader raises the error without showing any message box.
    EXPECT_TRUE(boxes.calls().isEmpty());
}

TEST_F(DfmUtilsTest, ReadRootFromStringsPassesOverEveryErrorAndShowsThemOnlyWhenAsked)
{
    const QStringList expected{
        "Error reading TdfmSettings.Bogus: Property Bogus does not exist",
        "Error reading TSection.Colour: Property Colour does not exist",
        "Class TDashboardUrl not found",
    };
    for (bool show : {false, true}) {
        boxes.clear();
        TdfmSettings settings;
        EXPECT_EQ(ReadRootFromStrings(settings, Text(kFaulty), show), expected);
        // Reading goes on past each error, so the user ann is still read.
        EXPECT_EQ(settings.FindSection("ann")->Name(), "ann");
        QStringList shown;
        for (const auto& call : boxes.calls())
            shown.append(call.message);
        EXPECT_EQ(shown, show ? expected : QStringList());

        // What was skipped is written back.
        const QStringList written = ComponentToStrings(settings);
        EXPECT_TRUE(written.contains("  Bogus = 1"));
        EXPECT_TRUE(written.contains("      Colour = clRed"));
        EXPECT_TRUE(written.contains("  object Url1: TDashboardUrl"));
        EXPECT_TRUE(written.contains("    Url = 'http://x'"));
    }
}

TEST_F(DfmUtilsTest, MalformedTextFailsInEveryReader)
{
    // Name = 'x has no closing quote on the fourth line.
    const QStringList text = Text("object TdfmSettings\n  Sections = <\n    item\n      Name = 'x\n    end>\nend");
    TdfmSettings settings;
    try {
        ReadRootFromStrings(settings, text, true);
        FAIL();
    } catch (const EParserError& e) {
        EXPECT_EQ(e.message(), "Invalid string constant on line 4");
    }
    EXPECT_THROW(StringsToComponent(settings, text), EParserError);
    // Neither reader leaves a partly read section behind.
    EXPECT_EQ(settings.Sections()->Count(), 0);
}

} // namespace
