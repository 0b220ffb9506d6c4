// The format settings a locale gives, and the process default taken from the
// process locale (run once more under LC_ALL=de_DE.UTF-8).
#include "DateTime.h"
#include "Format.h"

#include <gtest/gtest.h>

using namespace vornal;

namespace {

// A Tuesday in December: the long forms name the weekday, and day 31 against month 12 shows which
// comes first in each short form.
const TDateTime NewYearsEve = EncodeDate(2024, 12, 31);

TEST(LocaleSettings, NumbersAndDatesTakeTheLocalesForms)
{
    // Each row holds the texts one locale must give for the same number and date.
    const struct {
        const char* locale;
        const char* number;
        const char* shortDate;
        const char* longDate;
    } cases[] = {
        {"de_DE", "16.392,75", "31.12.2024", "Dienstag, 31. Dezember 2024"},
        {"fr_FR", "16\u202f392,75", "31/12/2024", "mardi 31 d\u00e9cembre 2024"},
        {"en_US", "16,392.75", "12/31/2024", "Tuesday, December 31, 2024"},
        {"en_GB", "16,392.75", "31/12/2024", "Tuesday, 31 December 2024"},
        // The C locale keeps the English forms.
        {"C", "16,392.75", "12/31/2024", "Tuesday, December 31, 2024"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        // The settings are built from the named QLocale rather than taken from the process, so
        // these cases hold under any process locale.
        const FormatSettings fs = FormatSettings::ofLocale(QLocale(QString::fromLatin1(c.locale)));
        // "#,##0.00" groups thousands and keeps two decimals, and the locale supplies both
        // separators, e.g. fr_FR groups with a narrow no-break space.
        EXPECT_EQ(FormatFloat("#,##0.00", 16392.75, fs), QString::fromUtf8(c.number));
        EXPECT_EQ(DateToStr(NewYearsEve, fs), QString::fromUtf8(c.shortDate));
        EXPECT_EQ(FormatDateTime(fs.longDateFormat, NewYearsEve, fs), QString::fromUtf8(c.longDate));
        // Parsing the short form must give back the same day.
        EXPECT_EQ(StrToDate(QString::fromUtf8(c.shortDate), fs), NewYearsEve) << "the short form reads back";
        // 2.5 is written and read with the locale's decimal separator, so a comma locale must
        // still read its own output.
        EXPECT_EQ(StrToFloat(FloatToStr(2.5, fs), fs), 2.5);
    }
}

// Registered twice: as is, and under LC_ALL=de_DE.UTF-8 with neither setting of ours.
TEST(LocaleSettings, DefaultsFollowTheProcessLocale)
{
    // Skipped unless the process runs under a German LC_ALL with neither override set, because
    // either variable would replace what the locale gives.
    if (!qEnvironmentVariable("LC_ALL").startsWith(QLatin1String("de_DE"))
        || qEnvironmentVariableIsSet("VORNAL_DECIMAL_SEPARATOR") || qEnvironmentVariableIsSet("VORNAL_DATE_FORMAT"))
        GTEST_SKIP() << "runs under LC_ALL=de_DE.UTF-8 without VORNAL_DECIMAL_SEPARATOR and VORNAL_DATE_FORMAT";
    const FormatSettings& fs = FormatSettings::defaults();
    EXPECT_EQ(FormatFloat("#,##0.00", 16392.75, fs), "16.392,75");
    EXPECT_EQ(DateToStr(NewYearsEve, fs), "31.12.2024");
    // "dd.mm.yyyy hh:nn" on 23:05 of that day reads back as the month in the middle and the
    // minutes at the end.
    EXPECT_EQ(FormatDateTime("dd.mm.yyyy hh:nn", NewYearsEve + EncodeTime(23, 5, 0, 0), fs), "31.12.2024 23:05")
        << "\"nn\" are minutes, \"mm\" months";
}

} // namespace
