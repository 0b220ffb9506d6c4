/*
 * Implements a field's reads and writes against its data set. StoredCell fetches a raw cell from
 * the data set's column store, and PlainCell also requires plainStored_. The typed readers use the
 * raw cell directly when its kind matches; otherwise they fall back to Value, which runs
 * ValueOfStored unless the field is plain-stored. Writes go through Convert into the data set's
 * SetFieldData. Name, kind and size can change only while the data set is closed.
 */
#include "Field.h"
#include "ColumnStore.h"
#include "DataSet.h"
#include "DataSetError.h"
#include "Format.h"
#include <bit>

namespace vornal {

struct TPlainCell {
    TColumnStore::Cell cell;
    const TColumnStore* store;
    int column;
};

bool TField::StoredCell(TPlainCell& cell) const
{
    if (!dataSet_)
        return false;
    int row;
    cell.store = dataSet_->StoredCell(*this, row, cell.column);
    if (!cell.store)
        return false;
    cell.cell = cell.store->CellAt(row, cell.column);
    // A cell of kind Other counts as unavailable, so callers fall back to the variant path.
    return cell.cell.kind != TColumnStore::Cell::Other;
}

bool TField::PlainCell(TPlainCell& cell) const
{
    return plainStored_ && StoredCell(cell);
}

TField::TField(TFieldType type) : dataType_(type) {}

TField::~TField() = default;

void TField::SetFieldName(const QString& name)
{
    if (dataSet_ && dataSet_->Active())
        throw EDatabaseError(dsmsg::DataSetOpen);
    fieldName_ = name;
    if (dataSet_)
        dataSet_->FieldsChanged();
}

void TField::SetFieldKind(TFieldKind kind)
{
    if (dataSet_ && dataSet_->Active())
        throw EDatabaseError(dsmsg::DataSetOpen);
    kind_ = kind;
}

void TField::SetSize(int size)
{
    if (dataSet_ && dataSet_->Active())
        throw EDatabaseError(dsmsg::DataSetOpen);
    size_ = size;
}

int TField::Index() const
{
    return dataSet_ ? dataSet_->Fields().IndexOf(this) : -1;
}

const FormatSettings& TField::formatSettings() const
{
    return dataSet_ ? dataSet_->formatSettings() : FormatSettings::defaults();
}

Variant TField::Value() const
{
    // A plain-stored field returns the stored value unchanged.
    return plainStored_ ? StoredValue() : ValueOfStored(StoredValue());
}

Variant TField::StoredValue() const
{
    return dataSet_ ? dataSet_->GetFieldData(*this) : Variant::null();
}

void TField::SetValue(const Variant& value)
{
    if (!dataSet_)
        throw EDatabaseError(QStringLiteral("Field '%1' has no dataset").arg(DisplayName()));
    // Conversion happens before storing, so by default an empty value is written as null.
    dataSet_->SetFieldData(*this, Convert(value));
}

QString TField::TextOf(const Variant& value, bool displayText) const
{
    return GetText(value, displayText);
}

Variant TField::Convert(const Variant& value) const
{
    return ConvertValue(value);
}

QString TField::GetText(const Variant& value, bool displayText) const
{
    (void)displayText;
    return value.toString(formatSettings());
}

Variant TField::ConvertValue(const Variant& value) const
{
    return value.isEmpty() ? Variant::null() : value;
}

void TField::AccessError(const QString& typeName) const
{
    throw EDatabaseError(dsmsg::FieldAccess.arg(DisplayName(), typeName));
}

void TField::InvalidValue(const QString& text, const QString& kind) const
{
    throw EDatabaseError(dsmsg::InvalidValue.arg(text, kind, DisplayName()));
}

// Typed reads convert the stored value; a null gives the type's zero. A value
// that the conversion refuses is an access error naming the field.
int TField::AsInteger() const
{
    return int(AsLargeInt());
}

bool TField::IsNull() const
{
    TPlainCell stored;
    // Uses StoredCell rather than PlainCell, so the stored null check applies whether or not the
    // field is plain-stored.
    if (StoredCell(stored))
        return stored.cell.kind == TColumnStore::Cell::Null;
    return Value().isNullOrEmpty();
}

QString TField::AsString() const
{
    TPlainCell plain;
    if (PlainCell(plain) && plain.cell.kind == TColumnStore::Cell::Text)
        return plain.store->CellText(plain.column, plain.cell.word);
    return TextOf(StoredValue(), false);
}

qint64 TField::AsLargeInt() const
{
    TPlainCell plain;
    if (PlainCell(plain)) {
        if (plain.cell.kind == TColumnStore::Cell::Null)
            return 0;
        if (plain.cell.kind == TColumnStore::Cell::Integer)
            return qint64(plain.cell.word);
    }
    const Variant v = Value();
    if (v.isNullOrEmpty())
        return 0;
    // Example: the text "12" reads as 12. Text that does not parse raises EConvertError rather
    // than an access error.
    if (v.isString()) {
        qint64 result;
        if (!TryStrToInt(v.toString(), result))
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(v.toString()));
        return result;
    }
    try {
        return v.toInt64();
    } catch (const EVariantError&) {
        AccessError(QStringLiteral("Integer"));
    }
}

double TField::AsFloat() const
{
    // Every field reads a number as it is stored.
    TPlainCell stored;
    if (StoredCell(stored)) {
        std::string_view text;
        double number;
        switch (stored.cell.kind) {
        case TColumnStore::Cell::Null: return 0;
        case TColumnStore::Cell::Integer: return double(qint64(stored.cell.word));
        case TColumnStore::Cell::Double: return std::bit_cast<double>(stored.cell.word);
        case TColumnStore::Cell::Text:
            // Text cells are parsed from their Latin-1 bytes. If that fails, the read falls
            // through to Value.
            if (stored.store->CellLatin1(stored.column, stored.cell.word, text) && NumberOfStoredText(text, number))
                return number;
            break;
        default: break;
        }
    }
    const Variant v = Value();
    if (v.isNullOrEmpty())
        return 0;
    try {
        return v.toDouble(formatSettings());
    } catch (const EVariantError&) {
        AccessError(QStringLiteral("Float"));
    }
}

TDateTime TField::AsDateTime() const
{
    TPlainCell plain;
    if (PlainCell(plain)) {
        if (plain.cell.kind == TColumnStore::Cell::Null)
            return 0;
        if (plain.cell.kind == TColumnStore::Cell::Date)
            return std::bit_cast<TDateTime>(plain.cell.word);
    }
    const Variant v = Value();
    if (v.isNullOrEmpty())
        return 0;
    // Boolean values are refused before any conversion is attempted.
    if (v.type() == VarType::Boolean)
        AccessError(QStringLiteral("DateTime"));
    try {
        return v.toDateTime(formatSettings());
    } catch (const EVariantError&) {
        AccessError(QStringLiteral("DateTime"));
    }
}

bool TField::AsBoolean() const
{
    const Variant v = Value();
    if (v.isNullOrEmpty())
        return false;
    try {
        return v.toBool();
    } catch (const EVariantError&) {
        AccessError(QStringLiteral("Boolean"));
    }
}

TField* TFields::FindField(const QString& name) const
{
    // Names match case-insensitively, and the first match wins.
    for (const auto& field : fields_)
        if (field->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return field.get();
    return nullptr;
}

int TFields::IndexOf(const TField* field) const
{
    // Matches by pointer identity; a field from another collection gives -1.
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].get() == field)
            return int(i);
    return -1;
}

} // namespace vornal
