#pragma once
// What the text import wizard's preview decides, without widgets: the file's
// lines, the format it looks like, column breaks of a fixed-width file,
// columns of a delimited one, their names, and what a click or a scroll bar
// means in characters. The preview control paints and forwards the mouse.
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace vornal {

// One column as the wizard shows it; DataType indexes the wizard's type list
// ("Text", "Integer", "Float", "Currency", "Boolean", "Date", "Time").
struct TTxtColumn {
    int Width = 0;
    quint8 DataType = 0;
    QString Name;
    // The user typed the name: deriving the columns again keeps it.
    bool NameTyped = false;
};

enum TTxtWizardMode { twmPreview = 0, twmBreaks = 1, twmDelimited = 2, twmFixedColumns = 3, twmDelimitedColumns = 4 };

// What a scroll bar allows: enabled, its maximum and its steps.
struct TTxtScrollRange {
    bool Enabled = false;
    int Max = 0;
    int SmallChange = 1;
    int LargeChange = 1;
};

class TTxtWizardRules {
public:
    QStringList Lines;
    TTxtWizardMode Mode = twmPreview;
    QChar Delimiter = QChar(0); // code 0: none
    bool CsvFormat = false;
    int PreviewWidth = 0;
    // One flag per character position of the preview width: a column starts there.
    std::vector<bool> Breaks;
    QList<TTxtColumn> Columns;

    // The text's lines (ending at CR, LF or both; a character with code 0
    // ends the text).
    void LoadText(const QString& text);
    // The first kPreviewBytes of the file (up to the last whole line in
    // them) decoded in encoding; empty: what they look like (a byte-order
    // mark decides, else UTF-8 when the bytes are valid UTF-8 with characters
    // beyond ASCII, else the process code page). Raises when the file cannot
    // be read.
    static constexpr qsizetype kPreviewBytes = 1024 * 1024;
    void LoadFromFile(const QString& fileName, const QString& encoding = QString());
    // The encoding the lines were read in.
    QString Encoding;

    bool HasHeader() const { return hasHeader_; }
    const QString& HeaderText() const { return headerText_; }
    // On: the first line leaves the lines as the header; off: it goes back.
    void SetHasHeader(bool value);

    // 0 none, 1 fixed width, 2 delimited (Delimiter set): a candidate found
    // alike, outside double quotes, in the first ten records that are not
    // empty and hold it, the first record among them (a record runs on past
    // a line break inside double quotes).
    int DetectFormat();
    // Sets break flags where columns seem to start.
    void GuessBreaks();
    // The preview width from the columns (or the longest line), breaks cleared.
    void ResetBreaks();
    // Columns between the breaks, and split at the delimiter. Deriving the
    // same number of columns again keeps the types and the names the user
    // typed.
    void ColumnsFromBreaks();
    void ColumnsFromDelimiter();
    QString ColumnName(int index, const QString& currentName) const;
    // The texts a line shows in the first columns (at most maxColumns): its
    // tokens when delimited, else its characters at each column's place.
    QStringList CellTexts(int line, int maxColumns = -1) const;
    // The active column's name as the user typed it.
    void RenameColumn(int index, const QString& name);

    // The character position a click at x (pixels from the body's left edge)
    // sets or clears a break at, with the view scrolled by horzOffset
    // characters; -1 outside the preview width.
    int BreakPositionAt(int x, int horzOffset, int charWidth) const;
    // Toggles that break; false when the click falls outside.
    bool ToggleBreakAt(int x, int horzOffset, int charWidth);
    // Toggles the break at a character position; false outside 1..PreviewWidth-1,
    // where no column can start.
    bool ToggleBreak(int position);
    // The nearest break after (step 1) or before (step -1) position; -1 when none.
    int NextBreak(int position, int step) const;
    // The column under a click; -1 past the last one.
    int ColumnAt(int x, int horzOffset, int charWidth) const;
    // The first character position of a column.
    int ColumnStart(int index) const;

    // A bar over total units of which visible fit.
    static TTxtScrollRange ScrollRange(int total, int visible);

private:
    // The header split at the delimiter (by the CSV rules when they are on).
    QStringList HeaderNames() const;
    QString ColumnName(int index, const QString& currentName, const QStringList& headerNames) const;
    void KeepEdits(const QList<TTxtColumn>& previous);

    bool hasHeader_ = false;
    QString headerText_;
};

} // namespace vornal
