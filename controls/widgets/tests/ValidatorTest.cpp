// The validators without a widget: keys typed into a plain text field, what
// the text, caret and selection become, beeps, and the error codes.
#include "dsEditValidators.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vornal {
namespace {

// A field as plain data that types like an edit: a key the validator lets
// through replaces the selection; a changed text runs the change step
// unless the key was Backspace.
class TTypingField : public TValidatorHost {
public:
    explicit TTypingField(TInputType kind, const FormatSettings& fs = FormatSettings::defaults())
    {
        validator = CreateValidator(kind, this);
        validator->Settings = fs;
        // The clock is pinned to 15.03.2026 10:20:30, which is where the filled-in month 03, year
        // 2026, the "+ on empty" date 16.03.2026 and the minutes :20 in the key cases below come
        // from.
        validator->Now = [] { return EncodeDate(2026, 3, 15) + EncodeTime(10, 20, 30, 0); };
        // Refused keys are counted rather than sounded, so each case can state exactly how many
        // beeps it expects.
        validator->Beep = [this] { ++beeps; };
    }

    QString HostText() const override { return text; }
    int HostSelStart() const override { return selStart; }
    int HostSelLength() const override { return selLength; }
    void SetHostState(const QString& Text, int SelStart, int SelLength) override
    {
        text = Text;
        selStart = SelStart;
        selLength = SelLength;
    }
    int MaxLength() const override { return maxLength; }
    TEditOptions Options() const override { return options; }
    QStringList AllowedValues() const override { return allowed; }
    // The checked value goes through EditValueOf with the allowed list and the current text, which
    // is what AllowedValuesGiveTheCheckedValue asserts against.
    QString EditValue() const override { return EditValueOf(*validator, allowed, text); }

    // A negative SelStart puts the caret at the end, e.g. set("42") gives selStart 2 and selLength
    // 0.
    void set(const QString& Text, int SelStart = -1, int SelLength = 0)
    {
        text = Text;
        selStart = SelStart < 0 ? int(Text.size()) : SelStart;
        selLength = SelLength;
    }
    void type(const QString& keys)
    {
        for (QChar c : keys) {
            // The text is taken before KeyPress, so a rewrite the validator makes during KeyPress
            // also counts as a change at the bottom of the loop.
            const QString before = text;
            validator->SaveState();
            QChar k = c;
            // KeyPress gets the key by reference: a null key afterwards means it was swallowed,
            // and another character means it was replaced before being typed.
            validator->KeyPress(k);
            validator->RestoreState();
            // After RestoreState the fields may already hold text and a selection the validator
            // wrote, as in "comma into empty", where "," ends as "0,00" with the decimals
            // selected; a key let through is applied on top of that state.
            if (!k.isNull()) {
                if (k == u'\b') {
                    // Backspace removes the selection if there is one, otherwise the character
                    // before the caret; at caret 0 with no selection it removes nothing.
                    if (selLength > 0)
                        text.remove(selStart, selLength);
                    else if (selStart > 0)
                        text.remove(--selStart, 1);
                } else {
                    // The selection is replaced by the key and the caret lands just after it, e.g.
                    // "-12" with all three selected and "-" typed gives "-" with the caret at 1.
                    text.replace(selStart, selLength, k);
                    ++selStart;
                }
                selLength = 0;
            }
            if (text != before && c != u'\b') {
                validator->SaveState();
                validator->Change();
                validator->RestoreState();
            }
        }
    }
    // Runs the validator's exit step as when focus leaves the field; the float, fill and month
    // cases rely on it for final formatting such as "1234,5" to "1.234,50".
    void leave()
    {
        validator->SaveState();
        validator->Exit();
        validator->RestoreState();
    }
    // The field's text is handed over through validator->Text before Validate, which returns one
    // of the vc codes.
    int validate()
    {
        validator->Text = text;
        return validator->Validate();
    }

    std::unique_ptr<TValidator> validator;
    QString text;
    int selStart = 0;
    int selLength = 0;
    int maxLength = 0;
    TEditOptions options = 0;
    QStringList allowed;
    int beeps = 0;
};

// Comma decimals, full-stop grouping and day-first dates with full stops; most cases use it so the
// separators differ from the defaults.
FormatSettings commaLocale()
{
    FormatSettings fs;
    fs.decimalSeparator = u',';
    fs.thousandSeparator = u'.';
    fs.dateSeparator = u'.';
    fs.shortDateFormat = QStringLiteral("dd.mm.yyyy");
    return fs;
}

// One typing case: a start text and selection, the keys typed, and the expected text, caret,
// selection length and beep count.
struct KeyCase {
    const char* name;
    QString start;
    int selStart; // -1: at the end
    int selLength;
    QString keys;
    QString text;
    int caret;
    int selection;
    int beeps;
};

// Each case gets a fresh field, so text, selection and beep counts never carry over between cases,
// and a failure is tagged with the case name.
void runKeyCases(TInputType kind, const FormatSettings& fs, std::initializer_list<KeyCase> cases)
{
    for (const KeyCase& c : cases) {
        TTypingField field(kind, fs);
        field.set(c.start, c.selStart, c.selLength);
        field.type(c.keys);
        EXPECT_EQ(field.text, c.text) << c.name;
        EXPECT_EQ(field.selStart, c.caret) << c.name;
        EXPECT_EQ(field.selLength, c.selection) << c.name;
        EXPECT_EQ(field.beeps, c.beeps) << c.name;
    }
}

// A minus is taken only at position 0 of a text without one, or when the selection covers the old
// minus; letters beep and are dropped, while "=" starts an expression kept as typed.
TEST(Validators, IntegerKeys)
{
    runKeyCases(itInteger, FormatSettings::defaults(),
                {
                    {"minus at the start", "12", 0, 0, "-", "-12", 1, 0, 0},
                    {"minus inside", "12", 1, 0, "-", "12", 1, 0, 1},
                    {"second minus", "-12", 0, 0, "-", "-12", 0, 0, 1},
                    {"minus over all", "-12", 0, 3, "-", "-", 1, 0, 0},
                    {"digits and a letter", "", -1, 0, "4a2", "42", 2, 0, 1},
                    {"expression input", "", -1, 0, "=7/2", "=7/2", 4, 0, 0},
                    {"backspace", "42", -1, 0, "\b", "4", 1, 0, 0},
                });
}

// Each digit reformats the whole text with two decimals and grouping while the caret stays after
// the typed digits: after "1234" the text is "1.234,00" and the caret is 5, because the grouping
// dot comes before it.
TEST(Validators, FloatInACommaLocale)
{
    runKeyCases(itFloat, commaLocale(),
                {
                    {"1", "", -1, 0, "1", "1,00", 1, 0, 0},
                    {"12", "", -1, 0, "12", "12,00", 2, 0, 0},
                    {"123", "", -1, 0, "123", "123,00", 3, 0, 0},
                    {"1234", "", -1, 0, "1234", "1.234,00", 5, 0, 0},
                    {"comma into empty", "", -1, 0, ",", "0,00", 2, 2, 0},
                    {"comma over all", "12,00", 0, 5, ",", "0,00", 2, 2, 0},
                    {"comma with one", "12,00", 1, 0, ",", "12,00", 3, 2, 0},
                    {"decimals", "", -1, 0, "5,25", "5,25", 4, 0, 0},
                    {"negative", "", -1, 0, "-7", "-7,00", 2, 0, 0},
                    {"letter", "", -1, 0, "x", "", 0, 0, 1},
                    {"expression", "", -1, 0, "=2*3", "=2*3", 4, 0, 0},
                });
    // On leaving, an expression is kept as typed, while a number is regrouped and padded to two
    // decimals.
    TTypingField field(itFloat, commaLocale());
    field.set(QStringLiteral("=2*3"));
    field.leave();
    EXPECT_EQ(field.text, QStringLiteral("=2*3"));
    field.set(QStringLiteral("1234,5"));
    field.leave();
    EXPECT_EQ(field.text, QStringLiteral("1.234,50"));
}

// Typing "12" completes the date from the pinned clock and selects "03.2026" (caret 3, length 7),
// so further digits overwrite it; plus and minus step by a day across month and year ends, and a
// separator with no day before it beeps.
TEST(Validators, DateWithFullStopsDayFirst)
{
    runKeyCases(itDate, commaLocale(),
                {
                    {"1", "", -1, 0, "1", "1", 1, 0, 0},
                    {"12", "", -1, 0, "12", "12.03.2026", 3, 7, 0},
                    {"day by separator", "", -1, 0, "5.", "05.03.2026", 3, 7, 0},
                    {"plus over the year", "31.12.2025", -1, 0, "+", "01.01.2026", 10, 0, 0},
                    {"minus", "01.03.2026", 0, 0, "-", "28.02.2026", 0, 0, 0},
                    {"plus on empty is today's next", "", -1, 0, "+", "16.03.2026", 0, 0, 0},
                    {"slash after a separator", "12.", -1, 0, "/", "12.", 3, 0, 1},
                    {"separator first", "", -1, 0, ".", "", 0, 0, 1},
                    {"a letter", "1", -1, 0, "q", "1", 1, 0, 1},
                    {"space takes today's", "", -1, 0, " ", "15.03.2026", 3, 7, 0},
                });
}

// A month fills in the pinned year and selects it (caret 3, length 4). For times, plus and minus
// leave 23:30, 00:30 and 01:00 unchanged without a beep, but turn 09:15 into 10:15; a typed hour
// takes the pinned minutes and selects them.
TEST(Validators, MonthAndTime)
{
    runKeyCases(itMonth, commaLocale(),
                {
                    {"03", "", -1, 0, "03", "03.2026", 3, 4, 0},
                    {"year typed", "", -1, 0, "032027", "03.2027", 7, 0, 0},
                    {"plus", "12.2025", -1, 0, "+", "01.2026", 7, 0, 0},
                    {"second separator", "03.20", -1, 0, ".", "03.20", 5, 0, 1},
                });
    runKeyCases(itTime, FormatSettings::defaults(),
                {
                    {"plus at 23:30", "23:30", -1, 0, "+", "23:30", 5, 0, 0},
                    {"minus at 00:30", "00:30", -1, 0, "-", "00:30", 5, 0, 0},
                    {"minus at 01:00", "01:00", -1, 0, "-", "01:00", 5, 0, 0},
                    {"plus at 09:15", "09:15", -1, 0, "+", "10:15", 5, 0, 0},
                    {"hour typed", "", -1, 0, "08", "08:20", 3, 2, 0},
                    {"colon typed", "", -1, 0, "7:", "07:20", 3, 2, 0},
                });
}

// Validate codes by kind with bounds: an empty integer passes its bounds, a bound that does not
// parse gives vcOutOfRange for both 15 and -3, and a month is compared with a full date bound, so
// 03.2026 is after 28.02.2026 while 02.2026 is inside.
TEST(Validators, BoundsAndKindChecks)
{
    struct Case {
        const char* name;
        TInputType kind;
        QString min;
        QString max;
        QString text;
        int code;
    } cases[] = {
        {"below", itInteger, "10", "20", "9", vcOutOfRange},
        {"inside", itInteger, "10", "20", "15", vcValid},
        {"above", itInteger, "10", "20", "21", vcOutOfRange},
        {"empty", itInteger, "10", "20", "", vcValid},
        {"no integer", itInteger, "", "", "1x", vcNotInteger},
        {"unparsable bound 1", itInteger, "abc", "", "15", vcOutOfRange},
        {"unparsable bound 2", itInteger, "abc", "", "-3", vcOutOfRange},
        {"float below", itFloat, "1,5", "", "1,25", vcOutOfRange},
        {"float no number", itFloat, "", "", "1,2,3", vcNotFloat},
        {"currency no number", itCurrency, "", "", "abc", vcNotCurrency},
        {"date before", itDate, "01.01.2026", "", "31.12.2025", vcOutOfRange},
        {"date unparsable bound", itDate, "soon", "", "31.12.2025", vcOutOfRange},
        {"date no date", itDate, "", "", "31.13.2025", vcNotDate},
        {"month after", itMonth, "", "28.02.2026", "03.2026", vcOutOfRange},
        {"month inside", itMonth, "", "28.02.2026", "02.2026", vcValid},
        {"time no time", itTime, "", "", "25:00", vcNotTime},
    };
    for (const Case& c : cases) {
        TTypingField field(c.kind, commaLocale());
        field.validator->MinValue = c.min;
        field.validator->MaxValue = c.max;
        field.set(c.text);
        EXPECT_EQ(field.validate(), c.code) << c.name;
    }
    // The text stays empty, so eoRequired alone decides the result.
    TTypingField required(itString);
    required.options = eoRequired;
    EXPECT_EQ(required.validate(), vcRequired);

    // Real paths: the temporary folder exists, a name inside it that was never created gives
    // vcFolderMissing, and an existing folder given to a file field gives vcFileMissing.
    QTemporaryDir dir;
    TTypingField folder(itFolder);
    folder.set(dir.path());
    EXPECT_EQ(folder.validate(), vcValid);
    folder.set(dir.filePath(QStringLiteral("missing")));
    EXPECT_EQ(folder.validate(), vcFolderMissing);
    TTypingField file(itFile);
    file.set(dir.path());
    EXPECT_EQ(file.validate(), vcFileMissing);
}

// With "key;caption" entries the caption matches regardless of case ("two" gives "2"), and the
// bounds check uses that key, so "One" maps to 1, which is below the minimum 2.
TEST(Validators, AllowedValuesGiveTheCheckedValue)
{
    TTypingField keyed(itInteger);
    keyed.allowed = QStringList{"1;One", "2;Two"};
    keyed.validator->MinValue = QStringLiteral("2");
    keyed.set(QStringLiteral("two"));
    EXPECT_EQ(keyed.EditValue(), QStringLiteral("2"));
    EXPECT_EQ(keyed.validate(), vcValid);
    keyed.set(QStringLiteral("One"));
    EXPECT_EQ(keyed.validate(), vcOutOfRange);

    // Entries without ";" give the index of the match, "1" for "south", and "-1" when nothing
    // matches.
    TTypingField plain(itInteger);
    plain.allowed = QStringList{"North", "South"};
    plain.set(QStringLiteral("south"));
    EXPECT_EQ(plain.EditValue(), QStringLiteral("1"));
    plain.set(QStringLiteral("West"));
    EXPECT_EQ(plain.EditValue(), QStringLiteral("-1"));

    // The currency value drops the grouping dot but keeps the decimal comma, while the display
    // text shows the grouping again.
    TTypingField amount(itCurrency, commaLocale());
    amount.set(QStringLiteral("1.234,50"));
    EXPECT_EQ(amount.EditValue(), QStringLiteral("1234,50"));
    EXPECT_EQ(amount.validator->GetDisplayText(), QStringLiteral("1.234,50"));
}

// Fills happen on leaving: zeros or spaces pad on the left up to maxLength, and text already at
// maxLength is left as it is. Each filter drops the characters it refuses without a beep.
TEST(Validators, FillsAndCharacterFilters)
{
    TTypingField zero(itInteger);
    zero.maxLength = 5;
    zero.options = eoFillZero;
    zero.set(QStringLiteral("42"));
    zero.leave();
    EXPECT_EQ(zero.text, QStringLiteral("00042"));

    TTypingField space(itString);
    space.maxLength = 4;
    space.options = eoFillSpace;
    space.set(QStringLiteral("ab"));
    space.leave();
    EXPECT_EQ(space.text, QStringLiteral("  ab"));
    space.set(QStringLiteral("abcd"));
    space.leave();
    EXPECT_EQ(space.text, QStringLiteral("abcd"));

    struct Case {
        TEditOptions options;
        QString typed;
        QString kept;
    } cases[] = {
        {eoNumbersOnly, "a1 b2", "12"},
        {eoAlphaOnly, QStringLiteral(u"a1\u0160_b"), QStringLiteral(u"a\u0160b")},
        {eoAlphaNumOnly, QStringLiteral(u"a-1.\u010D_ ?"), QStringLiteral(u"a-1.\u010D_")},
        {eoNoSpaces, "a b", "ab"},
    };
    for (const Case& c : cases) {
        TTypingField field(itString);
        field.options = c.options;
        field.type(c.typed);
        EXPECT_EQ(field.text, c.kept) << c.typed.toStdString();
        EXPECT_EQ(field.beeps, 0);
    }
}

// With Ctrl held the key survives; otherwise it is nulled, and the third argument decides whether
// the beep callback runs, so only the Shift call counts a beep.
TEST(Validators, RejectKeyLeavesCtrlKeys)
{
    int beeps = 0;
    QChar key(u'c');
    RejectKey(key, Qt::ControlModifier, true, [&] { ++beeps; });
    EXPECT_EQ(key, QChar(u'c'));
    RejectKey(key, Qt::NoModifier, false, [&] { ++beeps; });
    EXPECT_TRUE(key.isNull());
    EXPECT_EQ(beeps, 0);
    key = u'd';
    RejectKey(key, Qt::ShiftModifier, true, [&] { ++beeps; });
    EXPECT_TRUE(key.isNull());
    EXPECT_EQ(beeps, 1);
}

} // namespace
} // namespace vornal
