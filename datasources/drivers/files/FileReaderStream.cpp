/*
 * Encodes and decodes the records that the reader program hands back to this process. The writer
 * puts a one-byte tag and then the record's values; the reading side calls Next for the tag, then
 * Text, Number, Value, Fields or Values in the order the writer wrote them. Both ends fix the
 * QDataStream version so that the two programs agree on the encoding. Each read checks the
 * stream's status, and data that is cut short or unknown raises TBrokenReaderStream.
 */
#include "FileReaderStream.h"

namespace vornal {

namespace {

void WriteText(QDataStream& out, const QString& text)
{
    // QDataStream writes a byte array as its length and then its bytes.
    out << text.toUtf8();
}

void WriteValue(QDataStream& out, const Variant& value)
{
    // A value is a one-byte VarType code and then its payload; Empty and Null carry none, and an
    // integer is always written as 64 bits.
    out << quint8(value.type());
    switch (value.type()) {
    case VarType::Boolean: out << value.toBool(); break;
    case VarType::Integer: out << value.toInt64(); break;
    case VarType::Double: out << value.toDouble(); break;
    case VarType::Date: out << value.toDateTime(); break;
    case VarType::String:
    case VarType::WideString: WriteText(out, value.toString()); break;
    case VarType::Empty:
    case VarType::Null: break;
    }
}

} // namespace

TReaderStreamWriter::TReaderStreamWriter(QIODevice* device) : out_(device)
{
    out_.setVersion(QDataStream::Qt_6_4);
}

void TReaderStreamWriter::Sheet(const QString& name)
{
    out_ << quint8(TReaderRecord::Sheet);
    WriteText(out_, name);
}

void TReaderStreamWriter::Cell(int row, int column, const Variant& value)
{
    out_ << quint8(TReaderRecord::Cell) << qint32(row) << qint32(column);
    WriteValue(out_, value);
}

void TReaderStreamWriter::Table(const QString& name, const std::vector<TFieldDef>& fields)
{
    out_ << quint8(TReaderRecord::Table);
    WriteText(out_, name);
    // The field count is followed, for each field, by its name, type, size and precision, the
    // order that Fields reads.
    out_ << qint32(fields.size());
    for (const TFieldDef& f : fields) {
        WriteText(out_, f.Name);
        out_ << qint32(f.DataType) << qint32(f.Size) << qint32(f.Precision);
    }
}

void TReaderStreamWriter::Row(const std::vector<Variant>& values)
{
    // No count is written: the reading side must take the number of values from the fields of the
    // Table record before.
    out_ << quint8(TReaderRecord::Row);
    for (const Variant& value : values)
        WriteValue(out_, value);
}

void TReaderStreamWriter::Error(const QString& message)
{
    out_ << quint8(TReaderRecord::Error);
    WriteText(out_, message);
}

void TReaderStreamWriter::End()
{
    out_ << quint8(TReaderRecord::End);
}

TReaderStreamReader::TReaderStreamReader(const QByteArray& bytes) : in_(bytes)
{
    in_.setVersion(QDataStream::Qt_6_4);
}

void TReaderStreamReader::Check()
{
    // Reading past the end or any other failure leaves the status not Ok, which raises here.
    if (in_.status() != QDataStream::Ok)
        throw TBrokenReaderStream{};
}

TReaderRecord TReaderStreamReader::Next()
{
    quint8 tag = 0;
    in_ >> tag;
    Check();
    // Only the six known tags pass; any other byte counts as a broken stream.
    switch (TReaderRecord(tag)) {
    case TReaderRecord::Sheet:
    case TReaderRecord::Cell:
    case TReaderRecord::Table:
    case TReaderRecord::Row:
    case TReaderRecord::Error:
    case TReaderRecord::End: return TReaderRecord(tag);
    }
    throw TBrokenReaderStream{};
}

QString TReaderStreamReader::Text()
{
    QByteArray utf8;
    in_ >> utf8;
    Check();
    return QString::fromUtf8(utf8);
}

qint32 TReaderStreamReader::Number()
{
    qint32 number = 0;
    in_ >> number;
    Check();
    return number;
}

Variant TReaderStreamReader::Value()
{
    quint8 type = 0;
    in_ >> type;
    Check();
    Variant value;
    switch (VarType(type)) {
    case VarType::Empty: return value;
    case VarType::Null: return Variant::null();
    case VarType::Boolean: {
        bool b = false;
        in_ >> b;
        value = Variant(b);
        break;
    }
    case VarType::Integer: {
        qint64 i = 0;
        in_ >> i;
        value = Variant(i);
        break;
    }
    case VarType::Double:
    // Double and Date share an 8-byte double payload; only the type code decides which Variant is
    // made.
    case VarType::Date: {
        double d = 0;
        in_ >> d;
        value = VarType(type) == VarType::Date ? Variant::fromDateTime(d) : Variant(d);
        break;
    }
    case VarType::String: value = Variant(Text()); break;
    case VarType::WideString: value = Variant::wide(Text()); break;
    // An unknown type code counts as a broken stream.
    default: throw TBrokenReaderStream{};
    }
    // Catches a payload cut short after a valid type code.
    Check();
    return value;
}

std::vector<TFieldDef> TReaderStreamReader::Fields()
{
    const qint32 count = Number();
    // A count outside 0 to 65535 is refused before the vector is made, so a damaged count cannot
    // ask for a huge allocation.
    if (count < 0 || count > 65535)
        throw TBrokenReaderStream{};
    std::vector<TFieldDef> fields(static_cast<size_t>(count));
    for (TFieldDef& f : fields) {
        f.Name = Text();
        const qint32 type = Number();
        // Type codes outside ftUnknown to ftSingle are refused before the cast to TFieldType.
        if (type < ftUnknown || type > ftSingle)
            throw TBrokenReaderStream{};
        f.DataType = TFieldType(type);
        f.Size = Number();
        f.Precision = Number();
    }
    return fields;
}

std::vector<Variant> TReaderStreamReader::Values(size_t count)
{
    // The count comes from the caller, which is the table's number of fields, and the values are
    // read in turn.
    std::vector<Variant> values(count);
    for (Variant& value : values)
        value = Value();
    return values;
}

} // namespace vornal
