/*
 * Reads dates and times from text by a mask, and gives a few calendar helpers. A date mask is
 * sorted into a layout once: either fixed two-digit places or parts split at a separator. The
 * layout is cached per thread for the last mask seen, and StrToDateByMask takes the day, month and
 * year from it before encoding. A time mask is sorted on every call. Reading separated text orders
 * the fields by their place in the mask and hands the text's parts out in that order.
 */
#include "dsDateUtils.h"

#include "Exception.h"
#include "Format.h"

#include <QDate>

#include <algorithm>
#include <array>
#include <climits>

namespace vornal {

namespace {

// Up to nine plain digits always fit an int (999,999,999 < INT_MAX), so they are summed here, e.g.
// "07" gives 7. Empty text, signs, blanks or longer runs go to StrToInt, and whatever it raises
// reaches the caller.
int toInt(QStringView text)
{
    // Plain digits are read here; anything else as StrToInt reads it.
    if (!text.isEmpty() && text.size() <= 9
        && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
        int value = 0;
        for (const QChar c : text)
            value = value * 10 + (c.unicode() - u'0');
        return value;
    }
    return int(StrToInt(text.toString()));
}

// The three parts of a separated text, in the order their fields stand in
// the mask; a field the mask lacks comes last.
struct Field {
    // The field's place in the mask, or INT_MAX when the mask lacks it, so that a missing field
    // sorts last.
    int maskPos;
    // Null when the part should be read past but not stored.
    int* target;
};

void readSeparated(QStringView S, QChar separator, std::array<Field, 3> fields)
{
    // A stable sort keeps fields with equal places, such as two INT_MAX ones, in the order they
    // were given.
    std::stable_sort(fields.begin(), fields.end(), [](const Field& a, const Field& b) { return a.maskPos < b.maskPos; });
    const qsizetype first = S.indexOf(separator);
    // Only the first two separators split the text: with mask "d.m.yyyy", "5.3.2024" gives "5",
    // "3", "2024", and anything after the second separator, further separators included, stays in
    // the third part. Without a separator the whole text is the first part and the other two are
    // empty.
    const qsizetype second = first < 0 ? -1 : S.indexOf(separator, first + 1);
    const QStringView parts[3] = {
        first < 0 ? S : S.left(first),
        first < 0 ? QStringView() : second < 0 ? S.mid(first + 1) : S.mid(first + 1, second - first - 1),
        second < 0 ? QStringView() : S.mid(second + 1),
    };
    for (int i = 0; i < 3; ++i)
        if (fields[i].target)
            *fields[i].target = toInt(parts[i]);
}

int maskPos(const QString& mask, const char* what)
{
    const qsizetype p = mask.indexOf(QLatin1StringView(what));
    // INT_MAX for a missing field feeds the sorting rule of Field.
    return p < 0 ? INT_MAX : int(p);
}

} // namespace

int GetDaysInMonth(int Year, int Month)
{
    // Only months 1..12 reach DaysInMonth; any other month raises before it.
    if (Month < 1 || Month > 12)
        throw EConvertError(QStringLiteral("Invalid month %1").arg(Month));
    return DaysInMonth(Year, Month);
}

int DayOfWeekMondayBased(TDateTime Date)
{
    // A DayOfWeek value d becomes (d + 5) % 7, so 2 gives 0 and 1 gives 6, matching the header's
    // numbering with 0 as Monday.
    return (DayOfWeek(Date) + 5) % 7;
}

int GetFirstDayOfWeek(const FormatSettings& fs)
{
    // Shifted the same way: a setting of 1 gives 0 and 0 gives 6.
    return (fs.firstDayOfWeek + 6) % 7;
}

int GetYear(TDateTime Date)
{
    int y, m, d;
    DecodeDate(Date, y, m, d);
    return y;
}

namespace {

// Where a date mask has its parts; worked out once per mask.
struct DateMaskLayout {
    // Fixed reads by offset, Separated splits at one separator, and Unknown makes StrToDateByMask
    // raise.
    enum Kind { Fixed, Separated, Unknown } kind = Unknown;
    // Fixed: the places of "dd", "mm" and the year, and the year's digits
    // (0: no year). Separated: the places in the mask, which order the parts.
    int day = 0, month = 0, year = 0, yearDigits = 0;
    QChar separator;
};

DateMaskLayout LayoutOfDateMask(const QString& Mask)
{
    DateMaskLayout layout;
    // Both "dd" and "mm" make the layout fixed whether or not a year is present. "yyyy" is tested
    // before "yy" because "yy" also matches inside "yyyy".
    if (Mask.contains(QLatin1StringView("dd")) && Mask.contains(QLatin1StringView("mm"))) {
        layout.kind = DateMaskLayout::Fixed;
        layout.day = int(Mask.indexOf(QLatin1StringView("dd")));
        layout.month = int(Mask.indexOf(QLatin1StringView("mm")));
        if (Mask.contains(QLatin1StringView("yyyy"))) {
            layout.year = int(Mask.indexOf(QLatin1StringView("yyyy")));
            layout.yearDigits = 4;
        } else if (Mask.contains(QLatin1StringView("yy"))) {
            layout.year = int(Mask.indexOf(QLatin1StringView("yy")));
            layout.yearDigits = 2;
        }
    } else if (Mask.contains(u'd') && Mask.contains(u'm') && !Mask.contains(QLatin1StringView("dd"))
               && !Mask.contains(QLatin1StringView("mm"))) {
        const qsizetype later = std::max(Mask.indexOf(u'd'), Mask.indexOf(u'm'));
        if (later == 0)
            return layout;
        layout.kind = DateMaskLayout::Separated;
        // The separator is the character before the later of the first 'd' and the first 'm', e.g.
        // '.' in "d.m.yyyy".
        layout.separator = Mask.at(later - 1);
        layout.day = maskPos(Mask, "d");
        layout.month = maskPos(Mask, "m");
        // With no year in the mask both look-ups give INT_MAX, which StrToDateByMask turns into a
        // null target.
        layout.year = Mask.contains(QLatin1StringView("yyyy")) ? maskPos(Mask, "yyyy") : maskPos(Mask, "yy");
    }
    return layout;
}

// The cache is thread_local, so it needs no lock. The returned reference stays valid until the
// same thread passes a different mask.
const DateMaskLayout& DateMaskLayoutOf(const QString& Mask)
{
    // A column reads many dates by one mask.
    thread_local QString lastMask;
    thread_local DateMaskLayout lastLayout;
    if (Mask != lastMask) {
        lastLayout = LayoutOfDateMask(Mask);
        lastMask = Mask;
    }
    return lastLayout;
}

} // namespace

TDateTime StrToDateByMask(QStringView S, const QString& Mask)
{
    // The clock is asked only when no year was read: it costs a time-zone look-up.
    constexpr int kNoYear = INT_MIN;
    // INT_MIN marks a year never read, since a parsed year is never that value.
    int year = kNoYear;
    int month = 0;
    int day = 0;
    const DateMaskLayout& layout = DateMaskLayoutOf(Mask);
    switch (layout.kind) {
    case DateMaskLayout::Fixed:
        // Fixed masks read at the mask's own offsets, so the text must line up with the mask
        // character by character.
        day = toInt(S.mid(layout.day, 2));
        month = toInt(S.mid(layout.month, 2));
        if (layout.yearDigits == 4) {
            year = toInt(S.mid(layout.year, 4));
        } else if (layout.yearDigits == 2) {
            year = toInt(S.mid(layout.year, 2));
            // Two-digit years pivot at 80: "85" gives 1985 and "24" gives 2024, so 00..79 map to
            // 2000..2079.
            year += year > 79 ? 1900 : 2000;
        }
        break;
    case DateMaskLayout::Separated:
        readSeparated(S, layout.separator,
                      {Field{layout.day, &day}, Field{layout.month, &month},
                       Field{layout.year, layout.year == INT_MAX ? nullptr : &year}});
        break;
    case DateMaskLayout::Unknown: throw EConvertError(QStringLiteral("Unable to parse date mask %1.").arg(Mask));
    }
    if (year == kNoYear)
        year = QDate::currentDate().year();
    // Day and month are checked only here, so "31.02" fails in EncodeDate and not while parsing.
    return EncodeDate(year, month, day);
}

TDateTime StrToTimeByMask(QStringView S, const QString& Mask)
{
    int hour = 0;
    int min = 0;
    int sec = 0;
    // Any doubled letter rules out the separated form, so a mask such as "hh:n:s" raises.
    const bool doubled = Mask.contains(QLatin1StringView("hh")) || Mask.contains(QLatin1StringView("nn"))
        || Mask.contains(QLatin1StringView("ss"));
    // The fixed form needs all three pairs; "hh:nn" alone does not qualify.
    if (Mask.contains(QLatin1StringView("hh")) && Mask.contains(QLatin1StringView("nn"))
        && Mask.contains(QLatin1StringView("ss"))) {
        hour = toInt(S.mid(Mask.indexOf(QLatin1StringView("hh")), 2));
        min = toInt(S.mid(Mask.indexOf(QLatin1StringView("nn")), 2));
        sec = toInt(S.mid(Mask.indexOf(QLatin1StringView("ss")), 2));
    } else if (!doubled && Mask.contains(u'h') && Mask.contains(u'n') && Mask.contains(u's')) {
        const qsizetype later = std::max(Mask.indexOf(u'h'), Mask.indexOf(u'n'));
        if (later == 0)
            throw EConvertError(QStringLiteral("Unable to parse time mask %1.").arg(Mask));
        // As for dates, the separator is the character before the later of the first 'h' and the
        // first 'n'.
        readSeparated(S, Mask.at(later - 1),
                      {Field{maskPos(Mask, "h"), &hour}, Field{maskPos(Mask, "n"), &min}, Field{maskPos(Mask, "s"), &sec}});
    } else {
        throw EConvertError(QStringLiteral("Unable to parse time mask %1.").arg(Mask));
    }
    return EncodeTime(hour, min, sec, 0);
}

} // namespace vornal
