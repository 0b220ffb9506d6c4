// Date and time text forms: FormatDateTime and StrToDate/StrToTime/StrToDateTime.
#include "Format.h"

#include "Exception.h"

#include <cmath>

namespace vornal {

namespace {

// Fields of one TDateTime, split once by decode so every nested format in appendFormat reads the
// same values. dayOfWeek is used as index dayOfWeek - 1 into the day-name lists, whose index 0
// FormatSettings fills with Sunday.
struct DateParts {
    int year, month, day, hour, min, sec, msec, dayOfWeek;
};

DateParts decode(TDateTime value)
{
    DateParts p{};
    DecodeDate(value, p.year, p.month, p.day);
    DecodeTime(value, p.hour, p.min, p.sec, p.msec);
    p.dayOfWeek = DayOfWeek(value);
    return p;
}

// Pads with zeros to at least digits characters and never cuts: number(7, 2) is "07", while
// number(2024, 2) stays "2024".
QString number(int n, int digits)
{
    return QString::number(n).rightJustified(digits, u'0');
}

// Case-insensitive match of what at index i; near the end of s the slice is shorter than what and
// so never matches.
bool startsWithAt(const QString& s, qsizetype i, QLatin1StringView what)
{
    return QStringView(s).mid(i, what.size()).compare(what, Qt::CaseInsensitive) == 0;
}

// Index of the last am/pm marker outside quoted text, -1 when none: an "h"
// before it shows a 12-hour clock.
qsizetype lastAmPmMarker(const QString& format)
{
    qsizetype last = -1;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'\'' || c == u'"') {
            const qsizetype end = format.indexOf(c, i + 1);
            // An unclosed quote ends the scan, just as appendFormat takes the rest of the format
            // as literal text.
            if (end < 0)
                break;
            i = end;
        } else if ((c == u'a' || c == u'A')
                   && (startsWithAt(format, i, QLatin1StringView("am/pm"))
                       || startsWithAt(format, i, QLatin1StringView("a/p"))
                       || startsWithAt(format, i, QLatin1StringView("ampm")))) {
            last = i;
        }
    }
    return last;
}

// Appends the text of format to out token by token. depth counts nested built-in formats (ddddd,
// t, c) and stops past two levels, so settings whose formats name each other cannot recurse
// without end. Output stops once out is longer than maxLength, checked before each token here and
// in every nested call.
void appendFormat(QString& out, const QString& format, TDateTime value, const DateParts& p, const FormatSettings& fs,
                  int depth, qsizetype maxLength)
{
    if (depth > 2)
        return;
    const qsizetype amPmMarker = lastAmPmMarker(format);
    QChar lastToken;
    qsizetype i = 0;
    while (i < format.size() && out.size() <= maxLength) {
        const QChar starter = format.at(i);
        QChar token = starter.toUpper();
        if (token >= u'A' && token <= u'Z') {
            // An m run that follows an h-token is minutes: in "hh:mm" it is N, in "mm/dd" a month.
            // Any other letter in between resets this, while separators and digits do not.
            if (token == u'M' && lastToken == u'H')
                token = u'N';
            lastToken = token;
        }
        // count is the run of the exact same character, so "Yy" is two runs; cases that read a
        // fixed marker or a single character reset it.
        qsizetype count = 1;
        while (i + count < format.size() && format.at(i + count) == starter)
            ++count;
        switch (token.unicode()) {
        case 'Y':
            // One or two y give the last two digits, three or more the full year padded to four.
            out += count <= 2 ? number(p.year % 100, 2) : number(p.year, 4);
            break;
        case 'M':
            // m and mm give numbers, mmm the short month name, four or more the long one.
            if (count <= 2)
                out += number(p.month, int(count));
            else
                out += (count == 3 ? fs.shortMonthNames : fs.longMonthNames).value(p.month - 1);
            break;
        case 'D':
            // d and dd give numbers, ddd and dddd day names, ddddd the short date format and six
            // or more the long one.
            if (count <= 2)
                out += number(p.day, int(count));
            else if (count <= 4)
                out += (count == 3 ? fs.shortDayNames : fs.longDayNames).value(p.dayOfWeek - 1);
            else
                appendFormat(out, count == 5 ? fs.shortDateFormat : fs.longDateFormat, value, p, fs, depth + 1, maxLength);
            break;
        case 'H': {
            int hour = p.hour;
            // A 12-hour clock applies only when an am/pm marker comes later in this format: at
            // 13:05, "h:nn am/pm" gives "1:05 pm", and hour 0 shows as 12. Widths are capped, so
            // "hhh" still gives two digits.
            if (amPmMarker > i) {
                if (hour == 0)
                    hour = 12;
                else if (hour > 12)
                    hour -= 12;
            }
            out += number(hour, int(std::min<qsizetype>(count, 2)));
            break;
        }
        case 'N':
            out += number(p.min, int(std::min<qsizetype>(count, 2)));
            break;
        case 'S':
            out += number(p.sec, int(std::min<qsizetype>(count, 2)));
            break;
        case 'Z':
            // z gives milliseconds unpadded, zz two digits and zzz or longer three: 5 ms is "5",
            // "05" or "005".
            out += number(p.msec, int(std::min<qsizetype>(count, 3)));
            break;
        case 'T':
            // t is the short time format, tt or longer the long one; the whole run yields it once.
            appendFormat(out, count == 1 ? fs.shortTimeFormat : fs.longTimeFormat, value, p, fs, depth + 1, maxLength);
            break;
        case 'C':
            // Short date, then the long time only when the time is not exactly midnight; a run
            // such as "cc" yields this once.
            appendFormat(out, fs.shortDateFormat, value, p, fs, depth + 1, maxLength);
            if (p.hour || p.min || p.sec || p.msec) {
                out += u' ';
                appendFormat(out, fs.longTimeFormat, value, p, fs, depth + 1, maxLength);
            }
            break;
        case 'A':
            // "am/pm" and "a/p" copy the chosen half from the format itself, keeping its case (i +
            // 3 is the "pm" of "am/pm"). "ampm" uses the settings' strings, and a lone a is copied
            // literally.
            count = 1;
            if (startsWithAt(format, i, QLatin1StringView("am/pm"))) {
                out += format.mid(p.hour >= 12 ? i + 3 : i, 2);
                count = 5;
            } else if (startsWithAt(format, i, QLatin1StringView("a/p"))) {
                out += format.mid(p.hour >= 12 ? i + 2 : i, 1);
                count = 3;
            } else if (startsWithAt(format, i, QLatin1StringView("ampm"))) {
                out += p.hour >= 12 ? fs.timePMString : fs.timeAMString;
                count = 4;
            } else {
                out += starter;
            }
            break;
        case '/':
            // Each / and : stands for one separator from the settings, so "//" gives two.
            count = 1;
            out += fs.dateSeparator;
            break;
        case ':':
            count = 1;
            out += fs.timeSeparator;
            break;
        case '\'':
        case '"': {
            // Quoted text is copied without its quotes; an unclosed quote takes the rest of the
            // format as literal.
            const qsizetype end = format.indexOf(starter, i + 1);
            const qsizetype textEnd = end < 0 ? format.size() : end;
            out += format.mid(i + 1, textEnd - i - 1);
            count = (end < 0 ? format.size() : end + 1) - i;
            break;
        }
        default:
            // Any other character, unknown letters included, is copied one at a time.
            count = 1;
            out += starter;
            break;
        }
        i += count;
    }
}

// Scanner over a date or time text in the classic run-time's manner: blanks
// are skipped before every number, separator and marker.
class Scanner {
public:
    // Keeps a reference to the text, so a Scanner must not outlive the string it reads; each Try
    // function builds one over its own argument.
    explicit Scanner(const QString& text) : s_(text) {}

    void skipBlanks()
    {
        // Only U+0020 counts as a blank; tabs are not skipped.
        while (pos_ < s_.size() && s_.at(pos_) == u' ')
            ++pos_;
    }
    // Reads up to maxDigits ASCII digits, stopping at any other Unicode digit, so four digits
    // cannot overflow: "12345" yields 1234 with length 4 and leaves the 5. Returns false when no
    // digit is found, though the blanks stay skipped.
    bool number(int& n, int& length, int maxDigits = 4)
    {
        skipBlanks();
        const qsizetype start = pos_;
        n = 0;
        while (pos_ < s_.size() && pos_ - start < maxDigits && s_.at(pos_).isDigit() && s_.at(pos_).unicode() < 128)
            n = n * 10 + (s_.at(pos_++).unicode() - '0');
        length = int(pos_ - start);
        return length > 0;
    }
    bool character(QChar c)
    {
        skipBlanks();
        if (pos_ < s_.size() && s_.at(pos_) == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool text(const QString& t)
    {
        skipBlanks();
        // An empty t never matches, so an empty am or pm string in the settings does not accept
        // every text.
        if (!t.isEmpty() && s_.mid(pos_, t.size()).compare(t, Qt::CaseInsensitive) == 0) {
            pos_ += t.size();
            return true;
        }
        return false;
    }
    bool atEnd()
    {
        // Trailing blanks count as the end.
        skipBlanks();
        return pos_ >= s_.size();
    }
    qsizetype pos() const { return pos_; }
    void setPos(qsizetype p) { pos_ = p; }

private:
    const QString& s_;
    qsizetype pos_ = 0;
};

enum class DateOrder { MDY, DMY, YMD };

DateOrder dateOrder(const QString& shortDateFormat)
{
    // The first d, m or y letter of the short date format picks the field order: "dd.mm.yyyy" is
    // DMY and "yyyy-mm-dd" is YMD. A format with none of them falls back to MDY.
    for (QChar c : shortDateFormat) {
        switch (c.toUpper().unicode()) {
        case 'D':
            return DateOrder::DMY;
        case 'M':
            return DateOrder::MDY;
        case 'Y':
            return DateOrder::YMD;
        default:
            break;
        }
    }
    return DateOrder::MDY;
}

bool scanDate(Scanner& sc, TDateTime& result, const FormatSettings& fs)
{
    const DateOrder order = dateOrder(fs.shortDateFormat);
    int n1, n2, n3, l1, l2, l3;
    // Needs at least two numbers joined by the date separator. A third number after a second
    // separator is the year, except in YMD order, where the first number is.
    if (!sc.number(n1, l1) || !sc.character(fs.dateSeparator) || !sc.number(n2, l2))
        return false;
    int y, m, d;
    bool twoDigitYear = false;
    if (sc.character(fs.dateSeparator)) {
        if (!sc.number(n3, l3))
            return false;
        switch (order) {
        case DateOrder::MDY:
            y = n3, m = n1, d = n2, twoDigitYear = l3 <= 2;
            break;
        case DateOrder::DMY:
            y = n3, m = n2, d = n1, twoDigitYear = l3 <= 2;
            break;
        case DateOrder::YMD:
            y = n1, m = n2, d = n3, twoDigitYear = l1 <= 2;
            break;
        }
    } else {
        // With only two numbers the year is the current one, and the pair is read day-month for
        // DMY and month-day otherwise, YMD included.
        y = QDate::currentDate().year();
        if (order == DateOrder::DMY)
            d = n1, m = n2;
        else
            m = n1, d = n2;
    }
    // A trailing separator, as in "5/12/", is accepted.
    sc.character(fs.dateSeparator);
    // A year written with one or two digits lands inside the century window. In year 2070 with
    // window 50 the base is 2020, so 30 becomes 2030, while 15 becomes 2015 and then 2115 because
    // it falls below the base. With window 0 the year is only put into the current century. Four
    // digits such as "0024" stay year 24.
    if (twoDigitYear) {
        const int centuryBase = QDate::currentDate().year() - fs.twoDigitYearCenturyWindow;
        y += centuryBase / 100 * 100;
        if (fs.twoDigitYearCenturyWindow > 0 && y < centuryBase)
            y += 100;
    }
    // Month and day are not range-checked here; the result is whatever TryEncodeDate reports.
    return TryEncodeDate(y, m, d, result);
}

bool scanTime(Scanner& sc, TDateTime& result, const FormatSettings& fs)
{
    // A marker may come before or after the numbers and is read at most once; the settings'
    // strings and a literal AM or PM both match, case-insensitively.
    auto scanMarker = [&](int& baseHour) {
        if (sc.text(fs.timeAMString) || sc.text(QStringLiteral("AM")))
            baseHour = 0;
        else if (sc.text(fs.timePMString) || sc.text(QStringLiteral("PM")))
            baseHour = 12;
    };
    int baseHour = -1;
    scanMarker(baseHour);
    int hour, min = 0, sec = 0, msec = 0, length;
    // The hour alone suffices, as in "3 pm"; minutes, seconds and a fraction are each optional but
    // need the part before them.
    if (!sc.number(hour, length))
        return false;
    if (sc.character(fs.timeSeparator)) {
        if (!sc.number(min, length))
            return false;
        if (sc.character(fs.timeSeparator)) {
            if (!sc.number(sec, length))
                return false;
            if (sc.character(fs.decimalSeparator)) {
                // A fraction of a second: ".5" is 500 ms.
                if (!sc.number(msec, length, 3))
                    return false;
                // Scales up to three fraction digits to milliseconds: ".5" is 500, ".05" is 50,
                // ".123" is 123. A fourth digit stays unread and makes the callers' end check
                // fail.
                msec *= length == 1 ? 100 : length == 2 ? 10 : 1;
            }
        }
    }
    if (baseHour < 0)
        scanMarker(baseHour);
    if (baseHour >= 0) {
        // With a marker the hour must be 1 to 12: 12 AM becomes 0, 12 PM stays 12 and 1 PM becomes
        // 13.
        if (hour == 0 || hour > 12)
            return false;
        if (hour == 12)
            hour = 0;
        hour += baseHour;
    }
    return TryEncodeTime(hour, min, sec, msec, result);
}

[[noreturn]] void fail(const char* what, const QString& text)
{
    // The message quotes the rejected text, as in "'x' is not a valid date".
    throw EConvertError(QStringLiteral("'%1' is not a valid %2").arg(text, QLatin1StringView(what)));
}

} // namespace

QString FormatDateTime(const QString& format, TDateTime value, const FormatSettings& fs, qsizetype maxLength)
{
    QString out;
    // An empty format means "c". The parts are decoded once and shared by all nested formats.
    appendFormat(out, format.isEmpty() ? QStringLiteral("c") : format, value, decode(value), fs, 0, maxLength);
    return out;
}

QString DateToStr(TDateTime value, const FormatSettings& fs)
{
    return FormatDateTime(fs.shortDateFormat, value, fs);
}

QString TimeToStr(TDateTime value, const FormatSettings& fs)
{
    return FormatDateTime(fs.longTimeFormat, value, fs);
}

QString DateTimeToStr(TDateTime value, const FormatSettings& fs)
{
    return FormatDateTime(QStringLiteral("c"), value, fs);
}

bool TryStrToDate(const QString& text, TDateTime& value, const FormatSettings& fs)
{
    Scanner sc(text);
    TDateTime d;
    // value is written only on success, and the whole text must be consumed apart from trailing
    // blanks.
    if (!scanDate(sc, d, fs) || !sc.atEnd())
        return false;
    value = d;
    return true;
}

bool TryStrToTime(const QString& text, TDateTime& value, const FormatSettings& fs)
{
    Scanner sc(text);
    TDateTime t;
    if (!scanTime(sc, t, fs) || !sc.atEnd())
        return false;
    value = t;
    return true;
}

bool TryStrToDateTime(const QString& text, TDateTime& value, const FormatSettings& fs)
{
    Scanner sc(text);
    // time starts at 0, so a date with no time part composes to midnight.
    TDateTime date, time = 0;
    if (scanDate(sc, date, fs) && (sc.atEnd() || (scanTime(sc, time, fs) && sc.atEnd()))) {
        value = ComposeDateTime(date, time);
        return true;
    }
    // When the date form fails, the text is retried from its start as a time alone, so a text
    // holding only a time parses too.
    return TryStrToTime(text, value, fs);
}

TDateTime StrToDate(const QString& text, const FormatSettings& fs)
{
    TDateTime value;
    // Throws EConvertError naming the text whenever the Try form fails; StrToTime and
    // StrToDateTime follow the same pattern.
    if (!TryStrToDate(text, value, fs))
        fail("date", text);
    return value;
}

TDateTime StrToTime(const QString& text, const FormatSettings& fs)
{
    TDateTime value;
    if (!TryStrToTime(text, value, fs))
        fail("time", text);
    return value;
}

TDateTime StrToDateTime(const QString& text, const FormatSettings& fs)
{
    TDateTime value;
    if (!TryStrToDateTime(text, value, fs))
        fail("date and time", text);
    return value;
}

} // namespace vornal
