/*
 * Implements the validators that filter keys, reformat and check the text of a validated edit
 * field, one subclass per kind of input, and the factory that picks one by kind. Each step works
 * on the copy in Text, SelStart and SelLength: SaveState takes it from the host, then KeyDown,
 * KeyPress, Change or Exit run, and RestoreState writes it back. Validate runs the required check
 * and then CheckRange, and returns a TValidationCode. The date, month and time kinds also keep
 * three numeric fields in a_, b_ and c_. These are filled from Now on first use and updated
 * together with the text by Change and stepping.
 */
#include "dsEditValidators.h"

#include "Format.h"
#include "dsStringUtils.h"

#include <QDir>
#include <QFileInfo>

namespace vornal {

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// The six letters of the Central European code page that the filters keep.
bool isCentralEuropeanLetter(QChar c)
{
    // Letters in this fixed set pass the alphabetic filters in addition to ASCII letters.
    static const QString letters = QStringLiteral(u"\u0160\u017D\u0161\u017E\u010C\u010D");
    return letters.contains(c);
}

// Surrounding whitespace is trimmed first, so " 42 " parses as 42. On failure value is still
// written (0) and false is returned.
bool toInteger(const QString& text, qint64& value)
{
    bool ok = false;
    value = text.trimmed().toLongLong(&ok);
    return ok;
}

} // namespace

// While Ctrl is held the key is left untouched and no beep sounds. Otherwise character 0 tells the
// caller to swallow the key.
void RejectKey(QChar& Key, Qt::KeyboardModifiers Shift, bool Beep, const std::function<void()>& Beeper)
{
    if (Shift & Qt::ControlModifier)
        return;
    Key = QChar(0);
    if (Beep && Beeper)
        Beeper();
}

// ---------------------------------------------------------------- base

TValidator::TValidator(TValidatorHost* Host) : host_(Host) {}

void TValidator::SaveState()
{
    Text = host_->HostText();
    SelStart = host_->HostSelStart();
    SelLength = host_->HostSelLength();
}

void TValidator::RestoreState()
{
    host_->SetHostState(Text, SelStart, SelLength);
}

// The modifiers are stored so that Reject calls made during the following KeyPress can see whether
// Ctrl is held. Return and Enter run Exit, so padding and reformatting also happen when the input
// is confirmed.
void TValidator::KeyDown(int& Key, Qt::KeyboardModifiers Shift)
{
    shift_ = Shift;
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter)
        Exit();
}

void TValidator::KeyPress(QChar& Key)
{
    FilterOptions(Key);
}

void TValidator::KeyUp(int&, Qt::KeyboardModifiers) {}

void TValidator::Change() {}

void TValidator::FilterOptions(QChar& Key)
{
    // The class is noted before the control-character return so Change can react to the last key.
    // Backspace and other control characters get class 0 and bypass the option filters.
    keyClass_ = isAsciiDigit(Key) ? 1 : (Key == u' ' ? 2 : 0);
    if (Key.unicode() < 32)
        return;
    const TEditOptions options = host_->Options();
    const QChar c = Key;
    // The options combine by AND, so eoAlphaOnly together with eoNumbersOnly rejects every
    // printable key.
    bool keep = true;
    if (options & eoAlphaNumOnly)
        keep = keep && (c == u'-' || c == u'.' || c == u'_' || isAsciiDigit(c) || isAsciiLetter(c) || isCentralEuropeanLetter(c));
    if (options & eoAlphaOnly)
        keep = keep && (isAsciiLetter(c) || isCentralEuropeanLetter(c));
    if (options & eoNumbersOnly)
        keep = keep && isAsciiDigit(c);
    if (options & eoNoSpaces)
        keep = keep && c != u' ';
    if (!keep)
        Key = QChar(0);
}

// Nothing happens when there is no maximum length. Padding goes on the left: with MaxLength 5 and
// eoFillZero, "42" becomes "00042". Zero fill runs first, so if both options are set the space
// fill finds the text already full.
void TValidator::Exit()
{
    const int length = host_->MaxLength();
    if (length <= 0)
        return;
    const TEditOptions options = host_->Options();
    if ((options & eoFillZero) && Text.size() < length)
        Text = Text.rightJustified(length, u'0');
    if ((options & eoFillSpace) && Text.size() < length)
        Text = Text.rightJustified(length, u' ');
}

// The required check comes first. Subclass Validate methods call this before their own parse
// check, so an empty required field always reports vcRequired.
int TValidator::Validate()
{
    if ((host_->Options() & eoRequired) && Text.isEmpty())
        return vcRequired;
    return CheckRange();
}

int TValidator::CheckRange()
{
    return vcValid;
}

QString TValidator::GetDisplayText()
{
    return Text;
}

QString TValidator::GetValue()
{
    return Text;
}

bool TValidator::MinusAllowed() const
{
    // For example, with the caret at 0 in "12" a minus is allowed, but in "-12" it is not, unless
    // the whole text is selected.
    return (SelStart == 0 && !Text.contains(u'-')) || WhollySelected();
}

// ---------------------------------------------------------------- integer

void TIntegerValidator::KeyPress(QChar& Key)
{
    // The original key is kept because FilterOptions may clear "=". An "=" cleared that way
    // returns here silently, with no beep. Once the text starts with "=", every key is accepted as
    // filtered.
    const QChar typed = Key;
    FilterOptions(Key);
    if (typed == u'=' || Text.startsWith(u'='))
        return;
    // Control characters other than backspace fall through to Reject, as do keys the option
    // filters cleared, which beep.
    if (Key == u'\b' || isAsciiDigit(Key))
        return;
    if (Key == u'-' && MinusAllowed())
        return;
    Reject(Key, true);
}

int TIntegerValidator::Validate()
{
    const int code = TValidator::Validate();
    if (code != vcValid)
        return code;
    // The host's EditValue is checked rather than Text, so a field showing an allowed-value
    // caption is judged by its key. An empty value passes.
    const QString value = host_->EditValue();
    qint64 number;
    return !value.isEmpty() && !toInteger(value, number) ? vcNotInteger : vcValid;
}

// A bound that does not parse counts as out of range. With MinValue "10", a value of 5 gives
// vcOutOfRange.
int TIntegerValidator::CheckRange()
{
    if (Text.isEmpty() || (MinValue.isEmpty() && MaxValue.isEmpty()))
        return vcValid;
    qint64 value;
    qint64 bound;
    if (!toInteger(host_->EditValue(), value))
        return vcOutOfRange;
    if (!MinValue.isEmpty() && (!toInteger(MinValue, bound) || value < bound))
        return vcOutOfRange;
    if (!MaxValue.isEmpty() && (!toInteger(MaxValue, bound) || value > bound))
        return vcOutOfRange;
    return vcValid;
}

QString TIntegerValidator::GetValue()
{
    const QStringList allowed = host_->AllowedValues();
    // When the first allowed line contains ";", the text is returned unchanged. Plain lists map
    // the text to its index ignoring case: with {"Low","High"}, "high" gives "1" and an unmatched
    // text gives "-1".
    if (allowed.isEmpty() || allowed.first().contains(u';'))
        return Text;
    for (int i = 0; i < allowed.size(); ++i) {
        if (allowed[i].compare(Text, Qt::CaseInsensitive) == 0)
            return QString::number(i);
    }
    return QStringLiteral("-1");
}

// ---------------------------------------------------------------- float

TFloatValidator::TFloatValidator(TValidatorHost* Host) : TValidator(Host)
{
    DisplayFormat = QStringLiteral("###,###,###,##0.00##");
}

void TFloatValidator::KeyPress(QChar& Key)
{
    const QChar typed = Key;
    FilterOptions(Key);
    if (typed == u'=' || Text.startsWith(u'='))
        return;
    const QChar decimal = Settings.decimalSeparator;
    if (Key == u'\b' || isAsciiDigit(Key))
        return;
    if (Key == u'-') {
        if (!MinusAllowed())
            Reject(Key, true);
        return;
    }
    // An empty or wholly selected text becomes "0", the separator and "00", with the decimals
    // selected. A text that already has a separator swallows the key silently and selects
    // everything after the separator. Otherwise the separator is inserted: "12" plus the separator
    // key passes, while "12.5" selects "5".
    if (Key == decimal) {
        if (Text.isEmpty() || WhollySelected()) {
            Text = QStringLiteral("0") + decimal + QStringLiteral("00");
            SelLength = 0;
        }
        if (Text.contains(decimal)) {
            SelStart = int(Text.indexOf(decimal)) + 1;
            SelLength = int(Text.size()) - SelStart;
            Reject(Key, false);
        }
        return;
    }
    Reject(Key, true);
}

// Reformats the amount as it is typed and keeps the caret behind the same digit.
void TFloatValidator::Change()
{
    if (Text.startsWith(u'='))
        return;
    const QChar decimal = Settings.decimalSeparator;
    // Counts the kept and operator characters left of the caret, but not thousand separators, so
    // the caret can be put back after the same digit once separators move.
    static const QString counted = QStringLiteral("\b*+-/0123456789=");
    int before = 0;
    for (int i = 0; i < SelStart && i < Text.size(); ++i) {
        if (counted.contains(Text[i]) || Text[i] == decimal)
            ++before;
    }
    auto kept = [decimal](QChar c) { return c == u'-' || isAsciiDigit(c) || c == decimal; };
    QString stripped;
    for (QChar c : Text) {
        if (kept(c))
            stripped += c;
    }
    QString format = DisplayFormat;
    // When a separator was typed, the format keeps only as many decimal places as were typed. For
    // "1234.5" the fraction part becomes "0". A "." is appended if DisplayFormat has none.
    const qsizetype separator = stripped.indexOf(decimal);
    if (separator >= 0) {
        const qsizetype point = DisplayFormat.indexOf(u'.');
        format = (point >= 0 ? DisplayFormat.left(point + 1) : DisplayFormat + u'.')
            + QString(stripped.size() - separator - 1, u'0');
    }
    double value;
    // Text that does not parse is left exactly as typed.
    if (!TryStrToFloat(stripped, value, Settings))
        return;
    QString formatted = FormatFloat(format, value, Settings);
    // The sign is added back when the formatted text has none, so a typed minus is not lost.
    if (stripped.contains(u'-') && !formatted.contains(u'-'))
        formatted.prepend(u'-');
    Text = formatted;
    // Puts the caret after the same number of kept characters. With a comma as thousands
    // separator, "1234" with the caret at 4 becomes "1,234", and the fourth kept character '4'
    // sits at index 4, giving caret 5.
    int caret = before;
    int seen = 0;
    for (int i = 0; before > 0 && i < Text.size(); ++i) {
        if (kept(Text[i]) && ++seen == before) {
            caret = i + 1;
            break;
        }
    }
    SelStart = caret;
}

bool TFloatValidator::ToNumber(double& Value)
{
    return TryStrToFloat(Text, Value, Settings);
}

bool TCurrencyValidator::ToNumber(double& Value)
{
    // Thousand separators are removed through GetValue before parsing, unlike TFloatValidator,
    // which parses Text directly.
    return TryStrToFloat(GetValue(), Value, Settings);
}

void TFloatValidator::Exit()
{
    if (Text.startsWith(u'='))
        return;
    double value;
    // On leaving, the full DisplayFormat replaces the typed-decimals format used by Change.
    if (ToNumber(value))
        Text = FormatFloat(DisplayFormat, value, Settings);
}

QString TFloatValidator::GetDisplayText()
{
    double value;
    return ToNumber(value) ? FormatFloat(DisplayFormat, value, Settings) : Text;
}

QString TFloatValidator::GetValue()
{
    return RemoveThousandSeparators(Text, Settings);
}

int TFloatValidator::Validate()
{
    const int code = TValidator::Validate();
    if (code != vcValid)
        return code;
    const QString value = host_->EditValue();
    double number;
    // NotNumberCode makes the same check report vcNotFloat or vcNotCurrency.
    return !value.isEmpty() && !TryStrToFloat(value, number, Settings) ? NotNumberCode() : vcValid;
}

int TFloatValidator::CheckRange()
{
    if (Text.isEmpty() || (MinValue.isEmpty() && MaxValue.isEmpty()))
        return vcValid;
    double value;
    double bound;
    if (!TryStrToFloat(host_->EditValue(), value, Settings))
        return vcOutOfRange;
    if (!MinValue.isEmpty() && (!TryStrToFloat(MinValue, bound, Settings) || value < bound))
        return vcOutOfRange;
    if (!MaxValue.isEmpty() && (!TryStrToFloat(MaxValue, bound, Settings) || value > bound))
        return vcOutOfRange;
    return vcValid;
}

// ---------------------------------------------------------------- date, month, time

TDateValidator::TDateValidator(TValidatorHost* Host) : TValidator(Host)
{
    DisplayFormat = QStringLiteral("dd/mm/yyyy");
}

void TDateValidator::InitFields()
{
    // DecodeDate yields year, month and day, stored here in c_, b_ and a_.
    DecodeDate(Now(), c_, b_, a_);
}

void TDateValidator::EnsureFields()
{
    // Runs InitFields only once, so later steps keep the fields the user has built up.
    if (!fieldsReady_)
        InitFields();
    fieldsReady_ = true;
}

bool TDateValidator::ReadText(const QString& text, TDateTime& value) const
{
    return TryStrToDate(text, value, Settings);
}

bool TDateValidator::Compose(TDateTime& value) const
{
    return TryEncodeDate(c_, b_, a_, value);
}

void TDateValidator::ShowFields(const QString& Part)
{
    TDateTime value;
    // Dates that cannot exist, such as day 31 in month 2, leave text and selection unchanged.
    if (!Compose(value))
        return;
    Text = FormatDateTime(DisplayFormat, value, Settings);
    // With DisplayFormat "dd/mm/yyyy" and Part "mm", at is 3, so "mm/yyyy" is selected (positions
    // 3 to 9). With no part, or a part missing from the format, the caret goes to the end.
    const int at = Part.isEmpty() ? -1 : int(DisplayFormat.indexOf(Part, 0, Qt::CaseInsensitive));
    if (at < 0) {
        SelStart = int(DisplayFormat.size());
        SelLength = 0;
    } else {
        SelStart = at;
        SelLength = int(DisplayFormat.size()) - at;
    }
}

bool TDateValidator::Step(int direction)
{
    TDateTime value;
    // A text that does not parse steps from today. TDateTime counts days, so adding direction
    // moves one day, and the fields change only when the result encodes.
    if (!ReadText(Text, value))
        value = DateOf(Now());
    int year, month, day;
    DecodeDate(value + direction, year, month, day);
    TDateTime check;
    if (!TryEncodeDate(year, month, day, check))
        return false;
    a_ = day;
    b_ = month;
    c_ = year;
    Text = FormatDateTime(DisplayFormat, check, Settings);
    return true;
}

void TDateValidator::KeyPress(QChar& Key)
{
    EnsureFields();
    FilterOptions(Key);
    // "+" and "-" are always swallowed. A failed step just leaves the text as it was.
    if (Key == u'+' || Key == u'-') {
        const int direction = Key == u'+' ? 1 : -1;
        Key = QChar(0);
        Step(direction);
        return;
    }
    // Comma, dot and slash are all turned into the kind's separator. The separator is accepted
    // only after a non-separator character and while fewer than SeparatorLimit separators exist.
    if (Key == u',' || Key == u'.' || Key == u'/' || Key == Separator()) {
        keyClass_ = SeparatorClass();
        const QChar separator = Separator();
        const bool fits = SelStart >= 1 && Text.at(SelStart - 1) != separator && Text.count(separator) < SeparatorLimit();
        if (fits)
            Key = separator;
        else
            Reject(Key, true);
        return;
    }
    // Space passes so that Change can fill the current field from the clock.
    if (Key == u'\b' || Key == u' ' || isAsciiDigit(Key))
        return;
    Reject(Key, true);
}

void TDateValidator::DigitRule(const QString& before)
{
    // Fires after a digit once the two characters left of the caret are digits. "12" becomes "12/"
    // with caret 3, and "12/05" becomes "12/05/" with caret 6. Anything right of the caret is
    // dropped.
    if (before.size() < 2 || !isAsciiDigit(before.back()) || !isAsciiDigit(before.at(before.size() - 2)))
        return;
    const qsizetype separators = before.count(Separator());
    if (separators > 1)
        return;
    Text = before + Separator();
    SelStart = separators == 0 ? 3 : 6;
    SelLength = 0;
}

// Fills the field the caret is in, judged by the separators before it, from today's date. A text
// that is only the space takes today's month and year too. If the result is not a real date, the
// fields are restored and the text stays.
void TDateValidator::SpaceRule(const QString& before)
{
    int year, month, day;
    DecodeDate(Now(), year, month, day);
    const int old[] = {a_, b_, c_};
    const qsizetype separators = before.count(Separator());
    QString part;
    if (separators == 0) {
        a_ = day;
        if (Text == QStringLiteral(" ")) {
            b_ = month;
            c_ = year;
        }
        part = SecondPart();
    } else if (separators == 1) {
        b_ = month;
        part = ThirdPart();
    } else {
        c_ = year;
    }
    TDateTime check;
    if (!Compose(check)) {
        a_ = old[0], b_ = old[1], c_ = old[2];
        return;
    }
    ShowFields(part);
}

// The text before a just-typed trailing separator holds the number of the field it closes. With no
// separator, "5" sets the day and selects the month; with one, the part after it sets the month
// and selects the year. Empty or non-numeric parts restore the fields.
void TDateValidator::TrailingSeparatorRule(const QString& read)
{
    const QChar separator = Separator();
    const int old[] = {a_, b_, c_};
    bool ok = false;
    QString part;
    if (!read.contains(separator)) {
        a_ = read.toInt(&ok);
        part = SecondPart();
    } else if (read.count(separator) == 1) {
        b_ = read.mid(read.indexOf(separator) + 1).toInt(&ok);
        part = ThirdPart();
    } else {
        return;
    }
    TDateTime check;
    if (!ok || !Compose(check)) {
        a_ = old[0], b_ = old[1], c_ = old[2];
        return;
    }
    ShowFields(part);
}

void TDateValidator::Change()
{
    EnsureFields();
    if (!Text.isEmpty()) {
        const QString before = Text.left(SelStart);
        if (keyClass_ == 1)
            DigitRule(before);
        else if (keyClass_ == 2)
            SpaceRule(before);
        // Runs after DigitRule, which may itself have appended a separator. Typing "12" thus
        // becomes "12/", then a full date with day 12, the remembered month and year, and the
        // month selected.
        if (Text.endsWith(Separator()) && SelStart > 0)
            TrailingSeparatorRule(Text.left(SelStart - 1));
    }
    // Reset so a later Change with no KeyPress does not reuse the old class.
    keyClass_ = 0;
}

void TDateValidator::Exit()
{
    TDateTime value;
    if (ReadText(Text, value))
        Text = FormatDateTime(DisplayFormat, value, Settings);
}

QString TDateValidator::GetDisplayText()
{
    TDateTime value;
    return ReadText(Text, value) ? FormatDateTime(DisplayFormat, value, Settings) : Text;
}

int TDateValidator::Validate()
{
    const int code = TValidator::Validate();
    if (code != vcValid)
        return code;
    TDateTime value;
    // FailureCode gives vcNotDate, or vcNotTime for the time kind.
    return !Text.isEmpty() && !ReadText(Text, value) ? FailureCode() : vcValid;
}

int TDateValidator::CheckRange()
{
    if (Text.isEmpty() || (MinValue.isEmpty() && MaxValue.isEmpty()))
        return vcValid;
    TDateTime value;
    TDateTime bound;
    // Unlike the numeric kinds, the check reads Text itself rather than the host's EditValue.
    if (!ReadText(Text, value))
        return vcOutOfRange;
    if (!MinValue.isEmpty() && (!ReadBound(MinValue, bound) || bound > value))
        return vcOutOfRange;
    if (!MaxValue.isEmpty() && (!ReadBound(MaxValue, bound) || bound < value))
        return vcOutOfRange;
    return vcValid;
}

TMonthValidator::TMonthValidator(TValidatorHost* Host) : TDateValidator(Host)
{
    DisplayFormat = QStringLiteral("mm/yyyy");
}

void TMonthValidator::InitFields()
{
    TDateValidator::InitFields();
    // Day 1 keeps Compose valid for any month and year.
    a_ = 1;
}

bool TMonthValidator::ReadText(const QString& text, TDateTime& value) const
{
    // "05/2024" is read as the date "01/05/2024" with the configured separator.
    return TryStrToDate(QStringLiteral("01") + Settings.dateSeparator + text, value, Settings);
}

bool TMonthValidator::ReadBound(const QString& text, TDateTime& value) const
{
    // Bounds are full dates, without the "01" prefix.
    return TryStrToDate(text, value, Settings);
}

bool TMonthValidator::Step(int direction)
{
    TDateTime value;
    if (!ReadText(Text, value))
        value = DateOf(Now());
    int year, month, day;
    DecodeDate(value, year, month, day);
    month += direction;
    // Months wrap across years: stepping back from month 1 gives month 12 of the previous year. a_
    // stays 1.
    if (month < 1) {
        month = 12;
        --year;
    } else if (month > 12) {
        month = 1;
        ++year;
    }
    TDateTime check;
    if (!TryEncodeDate(year, month, 1, check))
        return false;
    b_ = month;
    c_ = year;
    Text = FormatDateTime(DisplayFormat, check, Settings);
    return true;
}

void TMonthValidator::DigitRule(const QString& before)
{
    // Only before the first separator: "05" becomes "05/" with caret 3.
    if (before.size() < 2 || !isAsciiDigit(before.back()) || !isAsciiDigit(before.at(before.size() - 2))
        || before.contains(Separator()))
        return;
    Text = before + Separator();
    SelStart = 3;
    SelLength = 0;
}

void TMonthValidator::SpaceRule(const QString& before)
{
    int year, month, day;
    DecodeDate(Now(), year, month, day);
    const int old[] = {b_, c_};
    QString part;
    // Before the separator, the month comes from the clock (and the year too when the text is only
    // the space), and the year is selected. After it, the year comes from the clock and the caret
    // goes to the end.
    if (!before.contains(Separator())) {
        b_ = month;
        if (Text == QStringLiteral(" "))
            c_ = year;
        part = QStringLiteral("yyyy");
    } else {
        c_ = year;
    }
    TDateTime check;
    if (!Compose(check)) {
        b_ = old[0], c_ = old[1];
        return;
    }
    ShowFields(part);
}

void TMonthValidator::TrailingSeparatorRule(const QString& read)
{
    if (read.contains(Separator()))
        return;
    bool ok = false;
    const int old = b_;
    b_ = read.toInt(&ok);
    TDateTime check;
    if (!ok || !Compose(check)) {
        b_ = old;
        return;
    }
    ShowFields(QStringLiteral("yyyy"));
}

TTimeValidator::TTimeValidator(TValidatorHost* Host) : TDateValidator(Host)
{
    DisplayFormat = QStringLiteral("hh:nn");
}

void TTimeValidator::InitFields()
{
    int msec;
    // Hour, minute and second go into a_, b_ and c_.
    DecodeTime(Now(), a_, b_, c_, msec);
}

bool TTimeValidator::ReadText(const QString& text, TDateTime& value) const
{
    return TryStrToTime(text, value, Settings);
}

bool TTimeValidator::Compose(TDateTime& value) const
{
    return TryEncodeTime(a_, b_, c_, 0, value);
}

// One hour on or back, only while the result stays inside the day.
bool TTimeValidator::Step(int direction)
{
    TDateTime value;
    if (!ReadText(Text, value))
        value = TimeOf(Now());
    constexpr qint64 msecsPerDay = 86400000;
    // The value is a fraction of a day, converted to whole milliseconds. From 23:30, 84600000 plus
    // 3600000 reaches 88200000, past the day, so the step fails. Stepping 01:00 back gives 0,
    // which also fails.
    const qint64 msecs = qRound64(value * msecsPerDay) + direction * 3600000;
    if (msecs <= 0 || msecs >= msecsPerDay)
        return false;
    const TDateTime moved = double(msecs) / msecsPerDay;
    int msec;
    DecodeTime(moved, a_, b_, c_, msec);
    Text = FormatDateTime(DisplayFormat, moved, Settings);
    return true;
}

// Hour, minute and second from the clock always compose, so there is no rollback. With "hh:nn",
// the part "ss" is not found and the caret goes to the end.
void TTimeValidator::SpaceRule(const QString& before)
{
    int hour, minute, second, msec;
    DecodeTime(Now(), hour, minute, second, msec);
    const qsizetype separators = before.count(Separator());
    QString part;
    if (separators == 0) {
        a_ = hour;
        if (Text == QStringLiteral(" ")) {
            b_ = minute;
            c_ = second;
        }
        part = QStringLiteral("nn");
    } else if (separators == 1) {
        b_ = minute;
        part = QStringLiteral("ss");
    } else {
        c_ = second;
    }
    ShowFields(part);
}

// ---------------------------------------------------------------- files

int TFileValidator::Validate()
{
    const int code = TValidator::Validate();
    // An empty text passes unless it is required. Otherwise it must name an existing regular file.
    if (code != vcValid || Text.isEmpty())
        return code;
    return QFileInfo(Text).isFile() ? vcValid : vcFileMissing;
}

int TFolderValidator::Validate()
{
    const int code = TValidator::Validate();
    if (code != vcValid || Text.isEmpty())
        return code;
    // An empty text passes unless it is required. Otherwise it must name an existing directory.
    return QFileInfo(Text).isDir() ? vcValid : vcFolderMissing;
}

QString EditValueOf(TValidator& Validator, const QStringList& AllowedValues, const QString& Text)
{
    // Overwrites the validator's working text as a side effect.
    Validator.Text = Text;
    const QString value = Validator.GetValue();
    if (AllowedValues.isEmpty() || !AllowedValues.first().contains(u';'))
        return value;
    for (const QString& line : AllowedValues) {
        // Lines read "key;caption". With {"1;Low","2;High"}, the value "high" gives "2". A line
        // without ";" serves as both caption and key.
        const qsizetype semicolon = line.indexOf(u';');
        const QString caption = semicolon < 0 ? line : line.mid(semicolon + 1);
        if (caption.compare(value, Qt::CaseInsensitive) == 0)
            return semicolon < 0 ? line : line.left(semicolon);
    }
    return QString();
}

std::unique_ptr<TValidator> CreateValidator(TInputType Kind, TValidatorHost* Host)
{
    switch (Kind) {
    case itInteger: return std::make_unique<TIntegerValidator>(Host);
    case itFloat: return std::make_unique<TFloatValidator>(Host);
    case itCurrency: return std::make_unique<TCurrencyValidator>(Host);
    case itDate: return std::make_unique<TDateValidator>(Host);
    case itTime: return std::make_unique<TTimeValidator>(Host);
    case itMonth: return std::make_unique<TMonthValidator>(Host);
    case itFile: return std::make_unique<TFileValidator>(Host);
    case itFolder: return std::make_unique<TFolderValidator>(Host);
    // itString and any unlisted kind get the base validator, which applies only the option
    // filters, padding and the required check.
    default: return std::make_unique<TValidator>(Host);
    }
}

} // namespace vornal
