// Records of an XML table, from the nodes of its file as they are read.
#include "ConnectionXMLRecords.h"

#include "Field.h"
#include "MemDataSet.h"
#include "SQLiteValues.h"
#include "dsDateUtils.h"
#include "dsXmlTree.h"

#include <QFile>
#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>

namespace vornal {

namespace {

// A part holds at most this many records, or this many characters of values.
constexpr size_t kPartRecords = 4096;
// 1 << 20 is 1,048,576 UTF-16 code units of values. Full() is checked only before each record is
// read, so a part can go past either limit by the record that fills it.
constexpr qsizetype kPartCharacters = 1 << 20;
// The names whose fields a reading keeps at hand.
constexpr size_t kKeptFieldNames = 64;

// "3,25": digits, the separator once, then digits but not exactly three,
// which would rather be a thousands group.
bool LooksLikeDecimalComma(const QString& text, QChar separator)
{
    // The separator must stand after at least one character and occur once. For "3,25", at is 1
    // and two digits follow, so it goes on; for "1,250", three digits follow, so it is false.
    const qsizetype at = text.indexOf(separator);
    if (at <= 0 || text.indexOf(separator, at + 1) >= 0 || text.size() - at - 1 == 3)
        return false;
    // Built once and shared by all calls. It lets a sign lead either side, so the digit check
    // after the separator is what rejects "3,+5".
    static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
    return digits.match(QStringView(text).left(at)).hasMatch() &&
           digits.match(QStringView(text).mid(at + 1)).hasMatch() && text.at(at + 1).isDigit();
}

// Thousands separators go first, then the decimal one is replaced. With table '.' and ',' and
// system '.', "1.234,5" becomes "1234,5" and then "1234.5"; the other order would delete the new
// decimal point.
QString ConvertNumberText(const QString& text, const TXmlTable& table, QChar systemDecimal)
{
    QString result = text;
    result.remove(table.ThousandSeparator);
    result.replace(table.DecimalSeparator, systemDecimal);
    return result;
}

} // namespace

// --- records as texts ---

bool TXmlRecordTexts::Full() const
{
    return records.size() >= kPartRecords || texts.size() >= kPartCharacters;
}

// The three go together: records index into values, and values index into texts.
void TXmlRecordTexts::Clear()
{
    texts.resize(0);
    values.clear();
    records.clear();
}

// The text limit is the largest size of any string field, and never below 1024. String fields of
// size 50 and 2000 give 2000.
TXmlRecordSource::TXmlRecordSource(const TXmlTable& table, const QString& fileName, QIODevice& device)
    : table_(table), reader_(device, fileName), recordName_(LastPathPart(table.RecordNode))
{
    // No text needs more than the widest field, or the longest number or date.
    qsizetype widest = 1024;
    for (int i = 0; i < table.Fields()->Count(); ++i) {
        const TTxtField& field = *table.Fields()->Items(i);
        if (TxtDataTypeToFieldType(field.DataType()) == ftString)
            widest = std::max<qsizetype>(widest, field.Size());
    }
    reader_.SetTextLimit(widest);
}

// The mark must be the root's last child. atMark_ is worked out again for every node, so a node
// after the mark clears it and the root's end then fails.
void TXmlRecordSource::EndAtMark(const QString& target, const QString& data)
{
    markTarget_ = target;
    markData_ = data;
}

// The first call finds the root, then reads records until the part is full, most records are in,
// or the root ends. It returns true while records may remain.
bool TXmlRecordSource::ReadPart(TXmlRecordTexts& part, size_t most)
{
    if (state_ == sStart) {
        state_ = sDone;
        if (!table_.Root.isEmpty()) {
            if (!FindNodeByPath(reader_, table_.Root))
                throw Exception(QStringLiteral("Root node %1 not found.").arg(table_.Root));
            // A root path that leads to a node other than an element gives no records.
            if (reader_.Kind() != xnkElement) {
                reader_.ReadToEnd();
                return false;
            }
        }
        state_ = sRecords;
    }
    while (state_ == sRecords && !part.Full() && part.records.size() < most) {
        const TXmlNodeReader::Token token = reader_.Next();
        // Every child is read whole, so an end is the root's.
        if (token != TXmlNodeReader::xtNode) {
            if (!markTarget_.isEmpty() && !atMark_)
                reader_.Fail(QStringLiteral("The root ends before the fragment does."));
            state_ = sDone;
            reader_.ReadToEnd();
            break;
        }
        if (!markTarget_.isEmpty()) {
            atMark_ = reader_.Kind() == xnkInstruction && reader_.Name() == markTarget_ && reader_.Text() == markData_;
            if (atMark_)
                continue;
        }
        const bool element = reader_.Kind() == xnkElement;
        // The name is compared without case and for any kind of node. So a comment or instruction
        // named like the record is not skipped.
        const bool record = reader_.Name().compare(recordName_, Qt::CaseInsensitive) == 0;
        if (!record && (reader_.Kind() == xnkComment || reader_.Kind() == xnkInstruction))
            continue;
        // Any other node opens a record at the current end of values. Only a record element gives
        // it values. Other elements are skipped, and a node that is no element adds nothing, so
        // those records have no values given.
        part.records.push_back(part.values.size());
        if (record && element) {
            if (table_.AttributesAsFields)
                ReadAttributes(part);
            ReadElements(part);
        } else if (element) {
            reader_.SkipElement();
        }
    }
    return state_ == sRecords;
}

// frames_ is a stack kept across records and reused, with open as its depth. The record element
// itself is the bottom frame.
void TXmlRecordSource::ReadElements(TXmlRecordTexts& part)
{
    const bool expand = table_.ExpandNodeAsFields;
    size_t open = 0;
    const auto enter = [&](bool read) {
        if (open == frames_.size())
            frames_.emplace_back();
        Frame& frame = frames_[open];
        // The record's own text gives no value.
        frame.Field = read && open > 0 ? FieldNamed(reader_.Name()) : nullptr;
        frame.Line = reader_.Line();
        frame.Children = 0;
        frame.FirstIsText = false;
        frame.Read = read;
        ++open;
    };
    enter(true);
    while (open > 0) {
        const TXmlNodeReader::Token token = reader_.Next();
        if (token == TXmlNodeReader::xtDone)
            return;
        if (token == TXmlNodeReader::xtNode) {
            Frame& parent = frames_[open - 1];
            // Only a first child that is text is taken. Its text is appended now, even if the
            // element later turns out to have more children, in which case it is never used.
            if (++parent.Children == 1 && reader_.Kind() == xnkText) {
                parent.FirstIsText = true;
                // Taken now, used if the element ends a text element.
                if (parent.Field) {
                    parent.At = part.texts.size();
                    parent.Size = reader_.Text().size();
                    part.texts.append(reader_.Text());
                }
            }
            if (reader_.Kind() != xnkElement)
                continue;
            // Children of the record are read. Deeper elements are read only when
            // ExpandNodeAsFields is set and every element above them is read.
            const bool read = parent.Read && (open == 1 || expand);
            if (read && table_.AttributesAsFields)
                ReadAttributes(part);
            enter(read);
            continue;
        }
        const Frame& frame = frames_[--open];
        // A text element: an element whose only child is a text.
        if (frame.Field && frame.Children == 1 && frame.FirstIsText)
            part.values.push_back({frame.Field, frame.Line, frame.At, frame.Size});
    }
}

void TXmlRecordSource::ReadAttributes(TXmlRecordTexts& part)
{
    // Attributes match fields by qualified name, prefix included, and take the line of their
    // element.
    for (const QXmlStreamAttribute& attribute : reader_.Attributes())
        if (const TTxtField* field = FieldNamed(attribute.qualifiedName())) {
            part.values.push_back({field, reader_.Line(), part.texts.size(), attribute.value().size()});
            part.texts.append(attribute.value());
        }
}

// Up to 64 names are kept with their field, misses included as null. A name seen again is then not
// looked up in Fields(). Once 64 are kept, other names are looked up every time.
const TTxtField* TXmlRecordSource::FieldNamed(QStringView name)
{
    const auto known = std::find_if(fieldsByName_.begin(), fieldsByName_.end(),
                                    [name](const auto& entry) { return entry.first.size() == name.size() && entry.first == name; });
    if (known != fieldsByName_.end())
        return known->second;
    const QString key = name.toString();
    const TTxtField* field = table_.Fields()->FindByName(key);
    if (fieldsByName_.size() < kKeptFieldNames)
        fieldsByName_.emplace_back(key, field);
    return field;
}

// --- records into a data set ---

TXmlRecordSink::TXmlRecordSink(const TXmlTable& table, const QString& fileName, TMemDataSet& data)
    : table_(table), fileName_(fileName), data_(data), system_(data.formatSettings())
{
}

// Each record becomes one appended and posted row. Its values run from records[r] to the next
// record's start. With records {0,2,2} and three values, row 0 gets values 0 and 1, row 1 gets
// none, and row 2 gets value 2.
void TXmlRecordSink::Add(const TXmlRecordTexts& part)
{
    for (size_t r = 0; r < part.records.size(); ++r) {
        data_.Append();
        const size_t end = r + 1 < part.records.size() ? part.records[r + 1] : part.values.size();
        for (size_t v = part.records[r]; v < end; ++v) {
            const TXmlRecordTexts::Value& value = part.values[v];
            const QString text(part.texts.constData() + value.at, value.size);
            try {
                // Fail raises again with the file, line and field added.
                data_.Fields()[value.field->Index()]->SetValue(Given(*value.field, text));
            } catch (const Exception& e) {
                Fail(e, *value.field, value.line);
            }
        }
        data_.Post();
    }
}

// SQLite keeps bindings across a reset. given_ tracks which columns this record bound, and bound_
// holds one byte buffer per column. The return is the number of records inserted.
qint64 TXmlRecordSink::Insert(const TXmlRecordTexts& part, TSQLiteStatement& insert)
{
    const TFields& fields = data_.Fields();
    bound_.resize(size_t(fields.Count()));
    given_.assign(size_t(fields.Count()), false);
    for (size_t r = 0; r < part.records.size(); ++r) {
        const size_t end = r + 1 < part.records.size() ? part.records[r + 1] : part.values.size();
        for (size_t v = part.records[r]; v < end; ++v) {
            const TXmlRecordTexts::Value& value = part.values[v];
            // Read in place: no value outlives its binding.
            const QString text = QString::fromRawData(part.texts.constData() + value.at, value.size);
            const int column = value.field->Index();
            Variant converted;
            try {
                converted = fields[column]->Convert(Given(*value.field, text));
            } catch (const Exception& e) {
                Fail(e, *value.field, value.line);
            }
            // Bind uses SQLITE_STATIC with bound_[column], so text must stay in that buffer until
            // the step. A separate buffer per column keeps one binding from overwriting another.
            Bind(insert, column, converted);
            given_[size_t(column)] = true;
        }
        // What a record does not give is null, whatever the last one bound.
        for (size_t c = 0; c < given_.size(); ++c) {
            if (!given_[c] && sqlite3_bind_null(insert.Handle(), int(c) + 1) != SQLITE_OK)
                insert.Fail();
            given_[c] = false;
        }
        insert.Step();
        // The reset readies the statement for the next record; the bindings remain.
        sqlite3_reset(insert.Handle());
    }
    return qint64(part.records.size());
}

void TXmlRecordSink::Bind(TSQLiteStatement& insert, int column, const Variant& value)
{
    sqlite3_stmt* stmt = insert.Handle();
    // SQLite numbers its parameters from 1.
    const int index = column + 1;
    const TFieldType type = data_.Fields()[column]->DataType();
    QByteArray& bound = bound_[size_t(column)];
    int rc = SQLITE_OK;
    switch (value.type()) {
    case VarType::Empty:
    case VarType::Null: rc = sqlite3_bind_null(stmt, index); break;
    case VarType::Boolean: rc = sqlite3_bind_int(stmt, index, value.toBool() ? 1 : 0); break;
    case VarType::Integer: rc = sqlite3_bind_int64(stmt, index, value.toInt64()); break;
    case VarType::Double: rc = sqlite3_bind_double(stmt, index, value.toDouble()); break;
    case VarType::Date:
        // The buffer is sized for the longest form, then cut to the length actually written.
        bound.resize(kSQLiteDateTimeChars);
        bound.resize(SQLiteDateTimeChars(value.toDateTime(), type, bound.data()));
        rc = sqlite3_bind_text64(stmt, index, bound.constData(), sqlite3_uint64(bound.size()), SQLITE_STATIC,
                                 SQLITE_UTF8);
        break;
    case VarType::String:
    case VarType::WideString: {
        // ASCII narrowed into the column's own buffer, anything else as UTF-8.
        const QString text = value.toString();
        // Each ASCII character takes one byte. At the first other character, the whole text is
        // replaced by its UTF-8 form. "né" becomes 3 bytes, not 2.
        bound.resize(text.size());
        char* out = bound.data();
        for (const QChar c : text) {
            if (c.unicode() >= 0x80) {
                bound = text.toUtf8();
                break;
            }
            *out++ = char(c.unicode());
        }
        rc = sqlite3_bind_text64(stmt, index, bound.constData(), sqlite3_uint64(bound.size()), SQLITE_STATIC,
                                 SQLITE_UTF8);
        break;
    }
    }
    if (rc != SQLITE_OK)
        insert.Fail();
}

Variant TXmlRecordSink::Given(const TTxtField& txtField, const QString& text)
{
    const TXmlTable& table = table_;
    const FormatSettings& system = system_;
    switch (txtField.DataType()) {
    case tdtFloat:
    case tdtCurrency:
        // When the table names both separators, the text is converted only if its decimal
        // separator differs from the system's.
        if (!table.ThousandSeparator.isNull() && !table.DecimalSeparator.isNull()) {
            const bool convert = system.decimalSeparator != table.DecimalSeparator;
            return Variant(convert ? ConvertNumberText(text, table, system.decimalSeparator) : text);
        }
        // Only the first float or currency value decides. The choice then holds for every later
        // one of this sink, in any field. With system '.' and ',', a first "3,25" makes later
        // values such as "1,250" read as "1.250".
        if (firstNumber_) {
            firstNumber_ = false;
            decimalComma_ =
                !text.contains(system.decimalSeparator) && LooksLikeDecimalComma(text, system.thousandSeparator);
        }
        if (decimalComma_) {
            QString number = text;
            const qsizetype at = number.indexOf(system.thousandSeparator);
            // Only the first separator is replaced.
            if (at >= 0)
                number[at] = system.decimalSeparator;
            return Variant(number);
        }
        return Variant(text);
    case tdtDate:
        if (table.DateFormat.isEmpty())
            return Variant(text);
        return Variant::fromDateTime(StrToDateByMask(text, table.DateFormat));
    case tdtTime:
        if (table.TimeFormat.isEmpty())
            return Variant(text);
        return Variant::fromDateTime(StrToTimeByMask(text, table.TimeFormat));
    default: return Variant(text);
    }
}

void TXmlRecordSink::Fail(const Exception& e, const TTxtField& txtField, qint64 line) const
{
    throw Exception(QStringLiteral("%1: %2 (line %3, field %4)")
                        .arg(fileName_, e.message())
                        .arg(line)
                        .arg(txtField.DisplayName()));
}

// The whole file is read into data in one pass. A single part is cleared and refilled for each
// step.
void ReadXmlRecords(const TXmlTable& table, const QString& fileName, TMemDataSet& data)
{
    QFile file(fileName);
    OpenXmlFile(file);
    TXmlRecordSource source(table, fileName, file);
    source.ReadAhead();
    TXmlRecordSink sink(table, fileName, data);
    TXmlRecordTexts part;
    for (bool more = true; more;) {
        part.Clear();
        std::exception_ptr fault;
        try {
            // A fault is held back so that the records read before it still reach the data set.
            more = source.ReadPart(part);
        } catch (...) {
            fault = std::current_exception();
        }
        // A value that cannot be converted fails before a fault further on.
        sink.Add(part);
        if (fault)
            std::rethrow_exception(fault);
    }
}

} // namespace vornal
