/*
 * Backs a dataset with a text file, either delimited or fixed-width. On open, the whole file is
 * decoded into one string, and each record is kept as a span (start, size) into it, with the
 * header line taken off. A field read splits the current row into cells on demand and caches them
 * for that one row; setters that change how rows split drop that cache. Row edits never rewrite
 * text already in the string: a written or inserted row is appended and its span replaced, so a
 * save rebuilds the file from the spans in order.
 */
#include "dsTxtDataset.h"

#include "CodePage.h"
#include "DashboardLog.h"
#include "dsDBFilter.h"
#include "dsTxtRows.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace vornal {

// Separators start from the defaults and the code page from the process; the encoding starts as
// that code page without a byte order mark, and a load replaces it with what DecodeDataFile finds.
TdsTxtDataset::TdsTxtDataset()
    : thousandSeparator_(FormatSettings::defaults().thousandSeparator),
      decimalSeparator_(FormatSettings::defaults().decimalSeparator), codePage_(ProcessCodePage()),
      fileEncoding_{codePage_, false}
{
    SetFilterEvaluator(std::make_unique<TdsDBFilter>(*this));
}

TdsTxtDataset::~TdsTxtDataset()
{
    // A failed save cannot reach anyone from here: it goes to the log, and the
    // file stays as it was.
    CloseOnDestroy([](const Exception& e) { AddLogLine(e.message()); });
}

void TdsTxtDataset::SetReadOnly(bool value)
{
    CheckInactive();
    readOnly_ = value;
}

void TdsTxtDataset::SetCodePage(const QString& codePage)
{
    codePage_ = codePage;
    // Drops any byte order mark found by the last load, so a save after this writes none unless a
    // later load finds one.
    fileEncoding_ = {codePage, false};
}

void TdsTxtDataset::SetFileType(TTxtFileType type)
{
    fileType_ = type;
    // Cells cached for the current row were split under the old setting and must be split again.
    InvalidateCells();
}

void TdsTxtDataset::SetDelimiter(QChar delimiter)
{
    delimiter_ = delimiter;
    InvalidateCells();
}

void TdsTxtDataset::SetOptions(TTxtFileOptions options)
{
    options_ = options;
    InvalidateCells();
}

void TdsTxtDataset::SetCsvFormat(bool value)
{
    csvFormat_ = value;
    InvalidateCells();
}

// --- opening and closing ---

void TdsTxtDataset::DefineFields()
{
    // Definitions follow txtFields_ in order, and offsets are running sums of sizes: fields of
    // sizes 3, 5 and 2 start at 0, 3 and 8. Only string fields carry a size in their definition.
    FieldDefs().Clear();
    int offset = 0;
    for (int i = 0; i < txtFields_.Count(); ++i) {
        TTxtField& field = *txtFields_.Items(i);
        const TFieldType type = TxtDataTypeToFieldType(field.DataType());
        FieldDefs().Add(field.DisplayName(), type, type == ftString ? field.Size() : 0);
        field.SetOffset(offset);
        offset += field.Size();
    }
}

void TdsTxtDataset::InternalInitFieldDefs()
{
    DefineFields();
}

void TdsTxtDataset::LoadRows()
{
    QFile file(fileName_);
    if (!file.exists())
        throw ETxtException(QStringLiteral("TdsTxtDataset.InternalOpen: File : \"%1\" doesn't exists.").arg(fileName_));
    if (!file.open(QIODevice::ReadOnly))
        throw ETxtException(QStringLiteral("Cannot read file \"%1\": %2").arg(fileName_, file.errorString()));
    // Size and modification time are taken before decoding so that a writer appending during the
    // read can be noticed afterwards.
    const qint64 sizeBefore = file.size();
    const QDateTime modifiedBefore = file.fileTime(QFileDevice::FileModificationTime);
    text_ = DecodeDataFile(file, codePage_, &fileEncoding_);
    // Written to while it was read (a log still being appended to): its
    // last line may be cut.
    const bool changed = file.pos() != file.size() || file.size() != sizeBefore ||
                         file.fileTime(QFileDevice::FileModificationTime) != modifiedBefore;
    // Cutting back to just after the last CR or LF drops the partial last line, so "a\nb" becomes
    // "a\n"; with no break at all, lastIndexOf gives -1 and the text becomes empty.
    if (changed && !text_.endsWith(u'\n') && !text_.endsWith(u'\r'))
        text_.truncate(std::max(text_.lastIndexOf(u'\n'), text_.lastIndexOf(u'\r')) + 1);
    int unclosedQuoteLine = 0;
    // Quotes only count in delimited files in CSV format; in fixed-width rows every line break
    // ends a row.
    rows_ = FindTxtRows(text_, delimiter_, fileType_ == tftDelimiter && csvFormat_, &unclosedQuoteLine);
    // Error state and the line cursor of LineOfRow restart with each load, since spans and line
    // counts refer to the new text.
    readErrors_.clear();
    readErrorCount_ = 0;
    badCells_.clear();
    linePlace_ = 0;
    lineAtPlace_ = 1;
    if (changed)
        AddReadError(QStringLiteral("The file changed while it was read: a last line without its line break "
                                    "was left out; read it again for the rows added since."));
    if (unclosedQuoteLine > 0)
        AddReadError(QStringLiteral("Line %1: the quoted value that starts here is not closed; "
                                    "the rest of the file is read one row per line.")
                         .arg(unclosedQuoteLine));
    // Blank lines are no records; in a delimited file a line of separators is one.
    std::erase_if(rows_, [this](const TxtSpan& span) {
        // A span starting with a character above 32 cannot be blank, so most rows skip the
        // trimming.
        if (span.size > 0 && text_.at(span.start).unicode() > 32)
            return false;
        const QStringView row = QStringView(text_).sliced(span.start, span.size);
        // The delimiter test matters when the delimiter is itself blank: in a tab-delimited file,
        // a row of two tabs trims to empty but is kept as a record of empty fields.
        return TrimTxt(row).isEmpty() && (fileType_ != tftDelimiter || !row.contains(delimiter_));
    });
    headerText_.clear();
    // The header line is kept as text to be written back on save and is not counted as a row.
    if (options_.Contains(tfoHeader) && !rows_.empty()) {
        headerText_ = RowText(0).toString();
        rows_.erase(rows_.begin());
    }
    rowsModified_ = false;
}

void TdsTxtDataset::OpenRows()
{
    // Cached cells point into text_, which LoadRows replaces, so the cache goes first; a memory
    // dataset reads no file and keeps its current text and rows.
    InvalidateCells();
    if (!isMemory_)
        LoadRows();
    DefineFields();
    cells_.assign(size_t(txtFields_.Count()), QStringView());
    opened_ = true;
}

void TdsTxtDataset::CloseRows()
{
    InvalidateCells();
    // The flag is cleared before saving, so the dataset counts as closed even when SaveRows
    // throws.
    const bool save = opened_ && autoSave_ && rowsModified_;
    opened_ = false;
    if (save)
        SaveRows();
}

void TdsTxtDataset::SaveRows()
{
    // A read-only dataset writes nothing and leaves rowsModified_ set.
    if (readOnly_)
        return;
    // Unbuffered: a short write (a full disk) shows in each write's count;
    // a buffered flush at commit would take it for done.
    QSaveFile file(fileName_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw ETxtException(QStringLiteral("Cannot save file \"%1\": %2").arg(fileName_, file.errorString()));
    const QString lineEnd = QStringLiteral("\r\n");
    QString chunk;
    // A byte order mark is written only when the encoding records one, as after loading a file
    // that had one.
    if (fileEncoding_.Bom) {
        const QByteArray bom = ByteOrderMark(fileEncoding_.Encoding);
        if (file.write(bom) != bom.size())
            throw ETxtException(QStringLiteral("Cannot save file \"%1\": %2").arg(fileName_, file.errorString()));
    }
    auto flush = [&] {
        const QByteArray bytes = EncodeDataText(chunk, fileEncoding_.Encoding);
        if (file.write(bytes) != bytes.size())
            throw ETxtException(QStringLiteral("Cannot save file \"%1\": %2").arg(fileName_, file.errorString()));
        chunk.clear();
    };
    if (options_.Contains(tfoHeader) && !headerText_.isEmpty())
        chunk += headerText_ + lineEnd;
    for (int row = 0; row < RowCount(); ++row) {
        chunk += RowText(row);
        chunk += lineEnd;
        // Text is encoded and written in chunks of about 1 << 20 (1,048,576) characters, so the
        // whole file is not held encoded at once.
        if (chunk.size() >= 1 << 20)
            flush();
    }
    flush();
    if (!file.commit())
        throw ETxtException(QStringLiteral("Cannot save file \"%1\": %2").arg(fileName_, file.errorString()));
    rowsModified_ = false;
}

// --- reading ---

QStringView TdsTxtDataset::RowText(int row) const
{
    const TxtSpan& span = rows_.at(size_t(row));
    return QStringView(text_).sliced(span.start, span.size);
}

TxtSpan TdsTxtDataset::AddRowText(const QString& row)
{
    // The span is taken before appending, so it starts at the old end: with 10 characters in text_
    // and a row of 4, it is {10, 4}. Replaced text stays in text_ until the next load.
    const TxtSpan span{text_.size(), row.size()};
    text_ += row;
    return span;
}

const std::vector<QStringView>& TdsTxtDataset::Cells(int row) const
{
    // Only one row's cells are cached; reading another row overwrites cells_, so a reference
    // returned earlier then shows the new row.
    if (cellsRow_ == row)
        return cells_;
    cells_.resize(size_t(txtFields_.Count()));
    const QStringView line = RowText(row);
    if (fileType_ == tftDelimiter) {
        SplitDelimitedRow(line, delimiter_, csvFormat_, cells_, unquotedCells_);
    } else {
        for (int i = 0; i < txtFields_.Count(); ++i) {
            const TTxtField& field = *txtFields_.Items(i);
            // mid clips at the line's end, so a short line gives short or empty cells for its last
            // fields.
            cells_[size_t(i)] = line.mid(field.Offset(), field.Size());
        }
    }
    cellsRow_ = row;
    return cells_;
}

Variant TdsTxtDataset::RowValue(int row, int column) const
{
    // A null value may be text that failed to convert, so it is checked for reporting.
    Variant value = ReadFieldText(column, Cells(row)[size_t(column)]);
    if (value.isNull())
        CheckNullCell(row, column);
    return value;
}

void TdsTxtDataset::CheckNullCell(int row, int column) const
{
    const TTxtField& txtField = *txtFields_.Items(column);
    const TTxtDataType type = txtField.DataType();
    // Strings and booleans, and any dataset with OnGetFieldDataCorrect set, report nothing here;
    // neither does an empty cell.
    if (type == tdtString || type == tdtBool || OnGetFieldDataCorrect)
        return;
    const QStringView text = TrimTxt(Cells(row)[size_t(column)]);
    // Each cell has one key, row times field count plus column: with 5 fields, row 2 column 3 is
    // 13, so a bad cell is reported once however often it is read.
    if (text.isEmpty() || badCells_.contains(qint64(row) * txtFields_.Count() + column))
        return;
    badCells_.insert(qint64(row) * txtFields_.Count() + column);
    // The text is cut to 40 characters, and the first three characters of the type name are left
    // out.
    AddReadError(QStringLiteral("Line %1, field '%2': '%3' is not a valid %4.")
                     .arg(LineOfRow(row))
                     .arg(txtField.DisplayName(), text.left(40), TxtDataTypeInfo.Name(type).mid(3)));
}

QString TdsTxtDataset::ReadProblems() const
{
    if (readErrors_.isEmpty())
        return QString();
    // Only the first message is shown, followed by the total, as in " (3 read errors)", and
    // prefixed with the file's name when there is one.
    QString text = readErrors_.first();
    if (readErrorCount_ > 1)
        text += QStringLiteral(" (%1 read errors)").arg(readErrorCount_);
    return fileName_.isEmpty() ? text : QFileInfo(fileName_).fileName() + QStringLiteral(": ") + text;
}

void TdsTxtDataset::AddReadError(const QString& text) const
{
    // At most 100 messages are kept, but the count goes on, so ReadProblems can still tell how
    // many there were.
    if (readErrors_.size() < 100)
        readErrors_ << text;
    ++readErrorCount_;
}

int TdsTxtDataset::LineOfRow(int row) const
{
    const qsizetype place = rows_.at(size_t(row)).start;
    // Counting goes forward from the place last asked for, and a row before it restarts from the
    // start of the text; asking rows in order thus costs one pass. A CR LF pair counts once, at
    // its LF.
    if (place < linePlace_) {
        linePlace_ = 0;
        lineAtPlace_ = 1;
    }
    // A line ends at CR, LF or CR LF.
    for (qsizetype i = linePlace_; i < place; ++i)
        if (text_[i] == u'\n' || (text_[i] == u'\r' && (i + 1 == text_.size() || text_[i + 1] != u'\n')))
            ++lineAtPlace_;
    linePlace_ = place;
    return lineAtPlace_;
}

TField* TdsTxtDataset::FieldOfColumn(int column) const
{
    // FieldNo is 1-based, so column 0 is the field numbered 1.
    for (const auto& field : Fields())
        if (field->FieldNo() == column + 1)
            return field.get();
    return nullptr;
}

// Row numbers are places in the file; a filter that hides the row leaves the
// cursor where it was.
bool TdsTxtDataset::LoadRecNo(int recNo)
{
    if (recNo < 1 || recNo > RowCount())
        return false;
    const TCursorMark mark = MarkPosition();
    InternalFirst();
    // Walks forward one record at a time from the first until the cursor is on the 0-based row
    // recNo - 1.
    while (CurrentRow() < recNo - 1)
        InternalGetRecord(gmNext);
    CalculateFields();
    if (AcceptRecord())
        return true;
    // Going back to the mark and recalculating restores the calculated fields of the record that
    // was current.
    ReturnToMark(mark);
    CalculateFields();
    return false;
}

// --- writing ---

void TdsTxtDataset::RowsChanged(bool posted, const std::function<void()>& undo)
{
    InvalidateCells();
    const bool wasModified = rowsModified_;
    rowsModified_ = true;
    // Only a post is saved at once, and only with tfoSaveTableAfterPost; any other change waits
    // for a save or a close with autoSave_.
    if (!posted || !options_.Contains(tfoSaveTableAfterPost))
        return;
    try {
        SaveRows();
    } catch (...) {
        // A failed save undoes the row change and restores the flag, so the rows match the file
        // QSaveFile left as it was; the error then goes on to the caller.
        undo();
        InvalidateCells();
        rowsModified_ = wasModified;
        throw;
    }
}

void TdsTxtDataset::WriteRow(int row, const std::vector<Variant>& columns)
{
    const TxtSpan old = rows_.at(size_t(row));
    rows_[size_t(row)] = AddRowText(BuildRow(columns));
    // The undo captures by reference, which holds because RowsChanged runs it before returning.
    RowsChanged(true, [&] { rows_[size_t(row)] = old; });
}

int TdsTxtDataset::InsertRow(int, const std::vector<Variant>& columns)
{
    rows_.push_back(AddRowText(BuildRow(columns)));
    RowsChanged(true, [this] { rows_.pop_back(); });
    // The new row always goes last, whatever the first argument.
    return RowCount() - 1;
}

void TdsTxtDataset::RemoveRow(int row)
{
    rows_.erase(rows_.begin() + row);
    // A removal is not a post, so it is not saved at once even with tfoSaveTableAfterPost.
    RowsChanged(false, [] {});
}

} // namespace vornal
