#pragma once
// A data set over a text file: delimited (optionally with CSV quoting) or
// fixed-width rows, an optional header line, or rows held in memory without a
// file. The file's text is held whole and rows are places in it (a changed row
// is added at its end); a row is split into cells when it is read, and a cell
// converts to a typed value by the column types of TxtFields when it is read.
//
// RecordCount counts every row and RecNo is the row's place in the file, also
// while a filter hides rows. Posted records always go to the end. Saving
// writes a new file beside the old one and replaces it, so a failed save
// leaves the old file whole; a failed save on close raises, one while the
// data set is destroyed goes to the log.
#include "RowDataSet.h"
#include "dsTxtFields.h"
#include "dsTxtRows.h"
#include "TextEncoding.h"

#include <QSet>

#include <functional>
#include <memory>

namespace vornal {

// Lets the owner correct a cell's text: read, before it is converted; written,
// after it is formatted. field is null for a column without a field object.
using TOnFieldDataCorrect = std::function<void(TField* field, const TTxtField& txtField, QString& text)>;

class TdsTxtDataset : public TRowDataSet {
public:
    TdsTxtDataset();
    ~TdsTxtDataset() override;

    // Save the rows on close when something was posted or deleted.
    bool AutoSave() const { return autoSave_; }
    void SetAutoSave(bool value) { autoSave_ = value; }
    // No editing and no saving; changed only while closed.
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value);
    const QString& FileName() const { return fileName_; }
    void SetFileName(const QString& name) { fileName_ = name; }
    TTxtFields& TxtFields() { return txtFields_; }
    const TTxtFields& TxtFields() const { return txtFields_; }
    TTxtFileType FileType() const { return fileType_; }
    void SetFileType(TTxtFileType type);
    QChar Delimiter() const { return delimiter_; }
    void SetDelimiter(QChar delimiter);
    TTxtFileOptions Options() const { return options_; }
    void SetOptions(TTxtFileOptions options);
    // Without a file: opening keeps the rows already held.
    bool IsMemory() const { return isMemory_; }
    void SetIsMemory(bool value) { isMemory_ = value; }
    // Double-quote rules in delimited rows.
    bool CsvFormat() const { return csvFormat_; }
    void SetCsvFormat(bool value);
    // Separators of numbers in the file.
    QChar ThousandSeparator() const { return thousandSeparator_; }
    void SetThousandSeparator(QChar c) { thousandSeparator_ = c; InvalidateCells(); }
    QChar DecimalSeparator() const { return decimalSeparator_; }
    void SetDecimalSeparator(QChar c) { decimalSeparator_ = c; InvalidateCells(); }
    // FormatFloat formats of written floats and currency values.
    const QString& FloatFormat() const { return floatFormat_; }
    void SetFloatFormat(const QString& format) { floatFormat_ = format; }
    const QString& CurrencyFormat() const { return currencyFormat_; }
    void SetCurrencyFormat(const QString& format) { currencyFormat_ = format; }
    // Masks of dates and times: read by mask, written with FormatDateTime.
    const QString& DateFormat() const { return dateFormat_; }
    void SetDateFormat(const QString& format) { dateFormat_ = format; }
    const QString& TimeFormat() const { return timeFormat_; }
    void SetTimeFormat(const QString& format) { timeFormat_ = format; }
    // Kept for the drivers; reading and writing do not use them.
    const QString& EmptyDate() const { return emptyDate_; }
    void SetEmptyDate(const QString& text) { emptyDate_ = text; }
    const QString& EmptyTime() const { return emptyTime_; }
    void SetEmptyTime(const QString& text) { emptyTime_ = text; }
    const QString& BoolTrue() const { return boolTrue_; }
    void SetBoolTrue(const QString& text) { boolTrue_ = text; }
    const QString& BoolFalse() const { return boolFalse_; }
    void SetBoolFalse(const QString& text) { boolFalse_ = text; }
    // Encoding of a file without a byte-order mark: an 8-bit code page,
    // "UTF-8", "UTF-16LE" or "UTF-16BE"; the process code page at creation.
    const QString& CodePage() const { return codePage_; }
    void SetCodePage(const QString& codePage);
    // The encoding the file was read in (a mark decides), which saving keeps.
    const TTextEncodingUsed& FileEncoding() const { return fileEncoding_; }

    TOnFieldDataCorrect OnGetFieldDataCorrect;
    TOnFieldDataCorrect OnSetFieldDataCorrect;

    // What went wrong reading the file, one text per problem (a quote that
    // is never closed, a cell that is not of its column's type, found when
    // the cell is read); the rows were read all the same. At most the first
    // 100 texts; ReadErrorCount counts all.
    const QStringList& ReadErrors() const { return readErrors_; }
    int ReadErrorCount() const { return readErrorCount_; }
    // The first read error and the count; empty when there is none.
    QString ReadProblems() const;
    // The first line of the file when tfoHeader is set.
    const QString& HeaderText() const { return headerText_; }
    // Writes the header (when tfoHeader is set and there is one) and every row
    // to FileName; nothing when ReadOnly. ETxtException when the file cannot be
    // written, the old file then stays as it was.
    void SaveRows();

protected:
    // TRowDataSet
    void OpenRows() override;
    void CloseRows() override;
    void InternalInitFieldDefs() override;
    bool GetCanModify() const override { return !readOnly_; }
    int RowCount() const override { return int(rows_.size()); }
    Variant RowValue(int row, int column) const override;
    void WriteRow(int row, const std::vector<Variant>& columns) override;
    int InsertRow(int row, const std::vector<Variant>& columns) override;
    void RemoveRow(int row) override;
    int GetRecordCount() override { return RowCount(); }
    int GetRecNo() override { return HasRecord() ? CurrentRow() + 1 : 0; }
    bool LoadRecNo(int recNo) override;

private:
    void DefineFields();
    void LoadRows();
    void InvalidateCells() { cellsRow_ = -1; }
    QStringView RowText(int row) const;
    // The file line a row starts on.
    int LineOfRow(int row) const;
    void AddReadError(const QString& text) const;
    // A null cell of a typed column whose text is not empty is a read error.
    void CheckNullCell(int row, int column) const;
    // The row's text added to the held text.
    TxtSpan AddRowText(const QString& row);
    const std::vector<QStringView>& Cells(int row) const;
    TField* FieldOfColumn(int column) const;
    // One cell's text to a value of its column, and back.
    Variant ReadFieldText(int column, QStringView cell) const;
    QString WriteFieldText(int column, const Variant& value) const;
    QString FormatValue(const TTxtField& txtField, const Variant& value) const;
    // The row text of a record's values.
    QString BuildRow(const std::vector<Variant>& columns) const;
    // Marks the rows changed and saves them when asked to after a post; on a
    // failed save undo() puts the rows back.
    void RowsChanged(bool posted, const std::function<void()>& undo);

    bool autoSave_ = false;
    bool readOnly_ = false;
    QString fileName_;
    TTxtFields txtFields_;
    TTxtFileType fileType_ = tftDelimiter;
    QChar delimiter_ = QChar(0);
    TTxtFileOptions options_;
    bool isMemory_ = false;
    bool csvFormat_ = false;
    QChar thousandSeparator_;
    QChar decimalSeparator_;
    QString floatFormat_ = QStringLiteral("#0.00##");
    QString currencyFormat_ = QStringLiteral("#0.00##");
    QString dateFormat_ = QStringLiteral("dd.mm.yyyy");
    QString timeFormat_ = QStringLiteral("hh:nn:ss");
    QString emptyDate_;
    QString emptyTime_;
    QString boolTrue_ = QStringLiteral("T");
    QString boolFalse_ = QStringLiteral("F");
    QString codePage_;
    TTextEncodingUsed fileEncoding_;

    QString text_;
    LargeVector<TxtSpan> rows_;
    QString headerText_;
    mutable QStringList readErrors_;
    mutable int readErrorCount_ = 0;
    // The cells reported so far, as row * column count + column.
    mutable QSet<qint64> badCells_;
    // The line of the place counted to last.
    mutable qsizetype linePlace_ = 0;
    mutable int lineAtPlace_ = 1;
    bool rowsModified_ = false;
    bool opened_ = false;
    // The cells of the row read last.
    mutable int cellsRow_ = -1;
    mutable std::vector<QStringView> cells_;
    mutable std::vector<QString> unquotedCells_;
};

} // namespace vornal
