/*
 * Holds the text import wizard's model: preview lines from the start of a file, an optional header
 * line taken out of them, a break flag per character position, and a column list built from breaks
 * or from a delimiter. LoadFromFile reads and decodes the file, and LoadText splits it and resets
 * everything to preview mode. DetectFormat returns 2 and sets Delimiter, 1, or 0. GuessBreaks or
 * the user then set breaks, and ColumnsFromBreaks or ColumnsFromDelimiter rebuild Columns, keeping
 * typed names and types when the count is unchanged. The rest maps pixels to positions and columns
 * for the view.
 */
#include "dsTxtWizardRules.h"

#include "CodePage.h"
#include "Exception.h"
#include "TextEncoding.h"
#include "dsStringUtils.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace vornal {

namespace {

// Tried in this order; the first that passes DetectFormat's test wins.
const QChar kCandidateDelimiters[] = {u'\t', u',', u';', u'|'};

// The delimiters of a line that stand outside double quotes.
qsizetype CountOutsideQuotes(const QString& line, QChar delimiter)
{
    qsizetype count = 0;
    bool quoted = false;
    // A doubled quote toggles twice, so an escaped quote leaves the state as it was.
    for (const QChar c : line) {
        if (c == u'"')
            quoted = !quoted;
        else if (c == delimiter && !quoted)
            ++count;
    }
    return count;
}

bool IsBlankCell(const QString& line, int position)
{
    // A position past the end counts as blank, so a shorter line matches spaces in a longer one.
    return position >= line.size() || line.at(position) == u' ';
}

} // namespace

void TTxtWizardRules::LoadText(const QString& text)
{
    // The text stops at the first NUL character. The alternation takes "\r\n" as one break before
    // trying "\r" alone.
    const qsizetype end = text.indexOf(QChar(0));
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    Lines = (end < 0 ? text : text.left(end)).split(lineBreak);
    // A break after the last line adds none.
    if (!Lines.isEmpty() && Lines.last().isEmpty())
        Lines.removeLast();
    // New text drops the header and the columns. ResetBreaks comes after Columns.clear() so the
    // width comes from the longest line.
    hasHeader_ = false;
    headerText_.clear();
    Columns.clear();
    Mode = twmPreview;
    ResetBreaks();
}

void TTxtWizardRules::LoadFromFile(const QString& fileName, const QString& encoding)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot read file \"%1\": %2").arg(fileName, file.errorString()));
    // One byte more than the limit is read only to learn whether the file goes on.
    QByteArray bytes = file.read(kPreviewBytes + 1);
    const bool cut = bytes.size() > kPreviewBytes;
    if (cut)
        bytes.truncate(kPreviewBytes);
    QString proposed = encoding;
    if (proposed.isEmpty()) {
        // A character cut at the end is no sign against UTF-8.
        const qsizetype lastBreak = bytes.lastIndexOf('\n');
        proposed = LooksLikeUtf8(cut && lastBreak > 0 ? QByteArrayView(bytes).first(lastBreak) : QByteArrayView(bytes))
                       ? QStringLiteral("UTF-8")
                       : ProcessCodePage();
    }
    TTextEncodingUsed used;
    QString text = DecodeDataText(bytes, proposed, &used);
    // The part read ends with the last whole line in it.
    if (const qsizetype lastBreak = std::max(text.lastIndexOf(u'\n'), text.lastIndexOf(u'\r')); cut && lastBreak > 0)
        text.truncate(lastBreak + 1);
    LoadText(text);
    Encoding = used.Encoding;
}

void TTxtWizardRules::SetHasHeader(bool value)
{
    // A repeated call does nothing, so the header is never taken out twice.
    if (value == hasHeader_)
        return;
    hasHeader_ = value;
    if (value) {
        if (!Lines.isEmpty())
            headerText_ = Lines.takeFirst();
    } else if (!headerText_.isNull()) {
        Lines.prepend(headerText_);
        headerText_ = QString();
    }
}

int TTxtWizardRules::DetectFormat()
{
    if (Lines.isEmpty())
        return 0;
    // The first records that are not empty, each counted outside double
    // quotes: a line break inside quotes joins the lines of one record.
    constexpr int kSampleLines = 10;
    QStringList sample;
    QString record;
    bool quoted = false;
    for (const QString& line : Lines) {
        // Quote parity joins lines: `a,"b` leaves a quote open, and the next line `c",d` completes
        // the record `a,"b\nc",d`. Empty records are skipped.
        record = quoted ? record + u'\n' + line : line;
        quoted = quoted != (line.count(u'"') % 2 == 1);
        if (quoted || record.isEmpty())
            continue;
        sample << record;
        if (sample.size() == kSampleLines)
            break;
    }
    // A quote still open at the end still yields its partial record.
    if (quoted && sample.size() < kSampleLines)
        sample << record;
    for (const QChar candidate : kCandidateDelimiters) {
        // The lines that hold the candidate must hold it alike, the first
        // line among them; one line alone must show four columns, two lines
        // three, more lines two.
        std::vector<qsizetype> counts;
        for (const QString& line : sample)
            if (const qsizetype n = CountOutsideQuotes(line, candidate); n > 0 || counts.empty())
                counts.push_back(n);
        const bool same = std::all_of(counts.begin(), counts.end(), [&](qsizetype n) { return n == counts[0]; });
        // For example, 5 lines with one comma each pass, while a single line "a,b,c" has only 2
        // commas, fewer than 3, and fails.
        const qsizetype least = counts.size() > 2 ? 1 : 4 - qsizetype(counts.size());
        if (!counts.empty() && same && counts[0] >= least) {
            Delimiter = candidate;
            return 2;
        }
    }
    // Equal lengths of the first two lines are the only sign used for fixed width.
    return Lines.size() >= 2 && Lines[0].size() == Lines[1].size() ? 1 : 0;
}

void TTxtWizardRules::GuessBreaks()
{
    if (Lines.isEmpty())
        return;
    const QString& first = Lines[0];
    // Positions outside Breaks are ignored.
    const auto set = [this](int position) {
        if (position < int(Breaks.size()))
            Breaks[size_t(position)] = true;
    };
    int blanks = 0;
    // With two lines of equal length, a break goes where both have a character again after a
    // column blank in both: "ab  cd" with "xy  zw" gives a break at 4.
    if (Lines.size() >= 2 && Lines[1].size() == first.size()) {
        const QString& second = Lines[1];
        for (int p = 0; p < first.size(); ++p) {
            const bool firstBlank = IsBlankCell(first, p);
            const bool secondBlank = IsBlankCell(second, p);
            if (firstBlank && secondBlank) {
                ++blanks;
                continue;
            }
            if (!firstBlank && !secondBlank && blanks >= 1)
                set(p);
            blanks = 0;
        }
        return;
    }
    // On the first line alone, at least two blanks are needed: "ab cd  ef" gives a break at 7
    // only.
    for (int p = 0; p < first.size(); ++p) {
        if (IsBlankCell(first, p)) {
            ++blanks;
            continue;
        }
        if (blanks >= 2)
            set(p);
        blanks = 0;
    }
}

void TTxtWizardRules::ResetBreaks()
{
    // The width is the sum of column widths when there are columns, else the longest line; every
    // flag starts cleared.
    int width = 0;
    if (!Columns.isEmpty()) {
        for (const TTxtColumn& column : Columns)
            width += column.Width;
    } else {
        for (const QString& line : Lines)
            width = std::max(width, int(line.size()));
    }
    PreviewWidth = width;
    Breaks.assign(size_t(width), false);
}

void TTxtWizardRules::ColumnsFromBreaks()
{
    const QList<TTxtColumn> previous = Columns;
    Columns.clear();
    int start = 0;
    const auto add = [&](int end) {
        TTxtColumn column;
        column.Width = end - start;
        // With a header, each name is the header's characters over the column's own span.
        column.Name = hasHeader_ ? headerText_.mid(start, column.Width) : ColumnName(int(Columns.size()), QString());
        Columns.append(column);
        start = end;
    };
    // Scanning starts at 1, so a flag at 0 makes no empty first column. Breaks at 4 and 9 with
    // PreviewWidth 12 give widths 4, 5 and 3.
    for (int p = 1; p < int(Breaks.size()); ++p)
        if (Breaks[size_t(p)])
            add(p);
    add(PreviewWidth);
    KeepEdits(previous);
}

void TTxtWizardRules::KeepEdits(const QList<TTxtColumn>& previous)
{
    // Types and typed names are carried over by index only when the count is unchanged.
    if (previous.size() != Columns.size())
        return;
    for (qsizetype i = 0; i < Columns.size(); ++i) {
        Columns[i].DataType = previous[i].DataType;
        if (previous[i].NameTyped) {
            Columns[i].Name = previous[i].Name;
            Columns[i].NameTyped = true;
        }
    }
}

void TTxtWizardRules::ColumnsFromDelimiter()
{
    std::vector<int> widths;
    const auto candidate = [&widths](size_t column, int width) {
        if (widths.size() <= column)
            widths.resize(column + 1, 0);
        widths[column] = std::max(widths[column], width);
    };
    // Quote state is not reset per line, so a quoted field across a line break keeps its
    // delimiters out.
    bool inQuotes = false;
    bool skipQuote = false;
    for (const QString& line : Lines) {
        if (line.isEmpty())
            continue;
        size_t column = 0;
        // Positions are 1-based. In "ab,c,de" column 0 gets width 2 and column 1 gets 2, the "c"
        // plus the delimiter before it; the last field is measured to PreviewWidth.
        int start = 1;
        for (int position = 1; position <= line.size(); ++position) {
            const QChar c = line.at(position - 1);
            if (CsvFormat && c == u'"') {
                // A pair of quotes outside a quoted field is consumed as one unit; any other quote
                // opens or closes the field.
                if (skipQuote)
                    skipQuote = false;
                else if (inQuotes)
                    inQuotes = false;
                else if (position < line.size() && line.at(position) == u'"')
                    skipQuote = true;
                else
                    inQuotes = true;
            } else if (c == Delimiter && !inQuotes) {
                candidate(column++, position - start);
                start = position;
            }
        }
        // A line that ends in the delimiter has already recorded its last width there.
        if (line.back() != Delimiter)
            candidate(column, PreviewWidth - start);
    }
    const QStringList headerNames = hasHeader_ ? HeaderNames() : QStringList();
    // A column is as wide as its title at least.
    for (qsizetype i = 0; i < headerNames.size() && size_t(i) < widths.size(); ++i)
        widths[size_t(i)] = std::max(widths[size_t(i)], int(headerNames[i].size()));
    const QList<TTxtColumn> previous = Columns;
    Columns.clear();
    for (size_t i = 0; i < widths.size(); ++i) {
        TTxtColumn column;
        column.Width = widths[i];
        column.Name = ColumnName(int(i), QString(), headerNames);
        Columns.append(column);
    }
    KeepEdits(previous);
}

QStringList TTxtWizardRules::HeaderNames() const
{
    QStringList names;
    // Outside CSV rules the header is split at every delimiter, with any quotes kept.
    if (!CsvFormat)
        return headerText_.split(Delimiter);
    // Header names follow the CSV rules: a quoted one loses its quotes.
    int position = 1;
    QString token;
    while (GetCsvToken(headerText_, Delimiter, position, token, true))
        names << token;
    return names;
}

QString TTxtWizardRules::ColumnName(int index, const QString& currentName) const
{
    // Header names are parsed only in delimited modes; other modes ignore them.
    return ColumnName(index, currentName, Mode == twmDelimited || Mode == twmDelimitedColumns ? HeaderNames() : QStringList());
}

QString TTxtWizardRules::ColumnName(int index, const QString& currentName, const QStringList& headerNames) const
{
    if (!hasHeader_)
        return QStringLiteral("Column") + QString::number(index + 1);
    switch (Mode) {
    // Break mode slices the header by the column's span; other modes outside the delimited ones
    // keep the current name.
    case twmBreaks: return headerText_.mid(ColumnStart(index), index < Columns.size() ? Columns[index].Width : 0);
    case twmDelimited:
    case twmDelimitedColumns: return headerNames.value(index);
    default: return currentName;
    }
}

QStringList TTxtWizardRules::CellTexts(int line, int maxColumns) const
{
    QStringList cells;
    if (line < 0 || line >= Lines.size())
        return cells;
    const QString& text = Lines[line];
    // A negative maxColumns means all columns.
    const int count = maxColumns < 0 ? int(Columns.size()) : std::min(maxColumns, int(Columns.size()));
    if (Mode == twmDelimited || Mode == twmDelimitedColumns) {
        int position = 1;
        QString token;
        // A line with fewer tokens yields fewer cells than count.
        while (cells.size() < count && GetCsvToken(text, Delimiter, position, token, CsvFormat))
            cells << token;
        return cells;
    }
    int start = 0;
    for (int i = 0; i < count; ++i) {
        // Fixed slices can come out shorter or empty on short lines.
        cells << text.mid(start, Columns[i].Width);
        start += Columns[i].Width;
    }
    return cells;
}

void TTxtWizardRules::RenameColumn(int index, const QString& name)
{
    if (index < 0 || index >= Columns.size())
        return;
    Columns[index].Name = name;
    Columns[index].NameTyped = true;
}

int TTxtWizardRules::ColumnStart(int index) const
{
    int start = 0;
    // An index past the end gives the total width.
    for (int i = 0; i < index && i < Columns.size(); ++i)
        start += Columns[i].Width;
    return start;
}

int TTxtWizardRules::BreakPositionAt(int x, int horzOffset, int charWidth) const
{
    if (charWidth <= 0 || x < 0)
        return -1;
    // Rounds to the nearest position: with 8 pixels per character, offset 10 and x 13, 93 / 8 is
    // 11 with a remainder of 5 over 4, so position 12. A result at or past PreviewWidth gives -1.
    const int pixels = x + horzOffset * charWidth;
    int position = pixels / charWidth;
    if (pixels % charWidth > charWidth / 2)
        ++position;
    return position < PreviewWidth ? position : -1;
}

bool TTxtWizardRules::ToggleBreakAt(int x, int horzOffset, int charWidth)
{
    const int position = BreakPositionAt(x, horzOffset, charWidth);
    if (position < 0 || position >= int(Breaks.size()))
        return false;
    Breaks[size_t(position)] = !Breaks[size_t(position)];
    return true;
}

bool TTxtWizardRules::ToggleBreak(int position)
{
    // Position 0 is refused, matching the caret's lower bound.
    if (position < 1 || position >= int(Breaks.size()))
        return false;
    Breaks[size_t(position)] = !Breaks[size_t(position)];
    return true;
}

int TTxtWizardRules::NextBreak(int position, int step) const
{
    // The scan starts at the neighbour and stops at 1 and at the end; -1 means no break lies that
    // way.
    for (int p = position + step; p >= 1 && p < int(Breaks.size()); p += step)
        if (Breaks[size_t(p)])
            return p;
    return -1;
}

int TTxtWizardRules::ColumnAt(int x, int horzOffset, int charWidth) const
{
    if (charWidth <= 0 || x < 0)
        return -1;
    // No rounding here: the column is the one whose span holds the character under x.
    const int position = (x + horzOffset * charWidth) / charWidth;
    int end = 0;
    for (int i = 0; i < Columns.size(); ++i) {
        end += Columns[i].Width;
        if (position < end)
            return i;
    }
    return -1;
}

TTxtScrollRange TTxtWizardRules::ScrollRange(int total, int visible)
{
    TTxtScrollRange range;
    // Max and LargeChange keep their defaults when the content fits. For example, a total of 120
    // with 20 visible gives Max 100 and LargeChange 19.
    range.Enabled = total > visible;
    if (range.Enabled) {
        range.Max = total - visible;
        range.LargeChange = std::max(visible - 1, 1);
    }
    return range;
}

} // namespace vornal
