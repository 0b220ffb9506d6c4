/*
 * Holds the per-type limits table and the behaviour of field descriptions and their ordered
 * collection. TBTRVField setters consult BtrvTypeInfo, so changing a type resets the size to the
 * type's default and re-applies the flags, dropping TrueNull where the type cannot have it.
 * TBTRVFields owns its fields through unique pointers and places each new field right after the
 * last. ComputeOffsets lays the whole list out again with indicator bytes for TrueNull fields.
 * Errors from the collection go through Fail, which frames the message by the owning table when
 * there is one.
 */
#include "BTRVFields.h"

#include "BTRVStatusCheck.h"
#include "BTRVTable.h"
#include "dsMsgBox.h"

#include <algorithm>

namespace vornal {

namespace {

// One entry per TBTRVDataType in enum order: name, default size, minimum and maximum size,
// framework field type. The order must follow the enum, since BtrvTypeInfo indexes by the type's
// integer value.
constexpr TBTRVTypeInfo kBtrvTypes[kBtrvDataTypeCount] = {
    {"btTinyInt", 1, 0, 0, ftSmallint},     {"btSmallInt", 2, 0, 0, ftSmallint},
    {"btInteger", 4, 0, 0, ftInteger},      {"btWord", 2, 0, 0, ftWord},
    {"btCardinal", 4, 0, 0, ftLargeint},    {"btSingle", 4, 0, 0, ftFloat},
    {"btReal48", 6, 0, 0, ftFloat},         {"btDouble", 8, 0, 0, ftFloat},
    {"btString", 1, 1, 255, ftString},      {"btLString", 2, 2, 256, ftString},
    {"btZString", 1, 1, 255, ftString},     {"btDate", 4, 0, 0, ftDate},
    {"btTime", 4, 0, 0, ftTime},            {"btTimeStamp", 8, 0, 0, ftDateTime},
    {"btAutoInc", 4, 0, 0, ftAutoInc},      {"btCurrency", 8, 0, 0, ftCurrency},
    {"btBit", 1, 0, 0, ftBoolean},          {"btBLOB", 8, 0, 0, ftBlob},
    {"btMemo", 8, 0, 0, ftMemo},            {"btByte", 1, 0, 0, ftWord},
    {"btInt64", 8, 0, 0, ftLargeint},       {"btBCD", -1, 0, 64, ftFloat},
    {"btAutoIncSmall", 2, 0, 0, ftAutoInc}, {"btLVAR", 1024, 5, kBtrvMaxVariableEnd, ftBlob},
    {"btNOTE", 1024, 5, kBtrvMaxVariableEnd, ftMemo}, {"btSmallBool", 1, 0, 0, ftBoolean},
    {"btLongBool", 2, 0, 0, ftBoolean},     {"btVarChar", 1, 1, 254, ftString},
};

} // namespace

const TBTRVTypeInfo& BtrvTypeInfo(TBTRVDataType type)
{
    // An out-of-range type is clamped to the first or last entry instead of indexing outside the
    // table.
    return kBtrvTypes[std::clamp(int(type), 0, kBtrvDataTypeCount - 1)];
}

// --- TBTRVField ---

QString TBTRVField::DisplayName() const
{
    return fieldName_.isEmpty() ? QStringLiteral("TBTRVField") : fieldName_;
}

void TBTRVField::SetDataType(TBTRVDataType type)
{
    dataType_ = type;
    // btBCD's −1 keeps the current size; the flags are re-applied because the new type may not
    // allow TrueNull.
    const int size = BtrvTypeInfo(type).defaultSize;
    if (size >= 0)
        size_ = size;
    SetFlags(flags_);
}

void TBTRVField::SetSize(int size)
{
    const TBTRVTypeInfo& info = BtrvTypeInfo(dataType_);
    // Fixed-size types ignore the request, keeping the size SetDataType gave them.
    if (info.minSize == 0 && info.maxSize == 0)
        return;
    // Example: a btString asked for 300 bytes is set to 255 after a warning box; asked for 0, it
    // is set to 1.
    const int kept = std::clamp(size, info.minSize, info.maxSize);
    if (kept != size)
        ShowMessageBox(fieldName_ + QStringLiteral(": size not in ") + QString::number(info.minSize) +
                           QStringLiteral("..") + QString::number(info.maxSize) + QStringLiteral(", changed to ") +
                           QString::number(kept) + QStringLiteral("."),
                       QStringLiteral("TBTRVTable"), mbOK, miWarning);
    size_ = kept;
}

void TBTRVField::SetFlags(TBTRVFieldFlags flags)
{
    if (dataType_ == btAutoInc || dataType_ == btBit || dataType_ == btAutoIncSmall)
        flags &= ~TBTRVFieldFlags(ffTrueNull);
    flags_ = flags;
}

// The collection pointer is not copied; the copy keeps its own.
void TBTRVField::Assign(const TBTRVField& source)
{
    fieldName_ = source.fieldName_;
    dataType_ = source.dataType_;
    size_ = source.size_;
    offset_ = source.offset_;
    offsetBit_ = source.offsetBit_;
    decimals_ = source.decimals_;
    flags_ = source.flags_;
}

int TBTRVField::FieldDefSize() const
{
    switch (dataType_) {
    case btString:
    case btZString:
    case btVarChar: return size_;
    // The length byte is not part of the text, so a 21-byte btLString gives 20.
    case btLString: return size_ - 1;
    default: return 0;
    }
}

// --- TBTRVFields ---

int TBTRVFields::IndexOf(const TBTRVField* field) const
{
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == field)
            return int(i);
    return -1;
}

TBTRVField& TBTRVFields::Add()
{
    auto field = std::make_unique<TBTRVField>(this);
    // Placement ignores TrueNull indicator bytes; ComputeOffsets makes room for them.
    if (!items_.empty())
        field->SetOffset(items_.back()->Offset() + items_.back()->StoredLength());
    items_.push_back(std::move(field));
    return *items_.back();
}

TBTRVField& TBTRVFields::AddField(const QString& name, TBTRVDataType type)
{
    TBTRVField& field = Add();
    field.SetFieldName(name);
    field.SetDataType(type);
    return field;
}

TBTRVField& TBTRVFields::AddField(const QString& name, TBTRVDataType type, int size)
{
    TBTRVField& field = AddField(name, type);
    field.SetSize(size);
    return field;
}

void TBTRVFields::Assign(const TBTRVFields& source)
{
    if (&source == this)
        return;
    // The copies are placed by Add and then overwritten by Assign, so each copy takes its source's
    // offset.
    items_.clear();
    for (const auto& item : source.items_)
        Add().Assign(*item);
}

TBTRVField* TBTRVFields::FindField(const QString& name) const
{
    for (const auto& item : items_)
        if (item->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return item.get();
    return nullptr;
}

TBTRVField& TBTRVFields::FieldByName(const QString& name) const
{
    TBTRVField* field = FindField(name);
    if (!field)
        Fail(QStringLiteral("Field ") + name + QStringLiteral(" doesn't exists"));
    return *field;
}

void TBTRVFields::ComputeOffsets()
{
    // Example: a 4-byte TrueNull field then a 2-byte field get offsets 1 and 5, the indicator
    // taking byte 0.
    int position = 0;
    for (const auto& item : items_) {
        if (item->TrueNull())
            ++position;
        item->SetOffset(position);
        position += item->StoredLength();
    }
}

void TBTRVFields::CheckVariableLength() const
{
    int fixedEnd = 0;
    int variables = 0, blobs = 0;
    const TBTRVField* variable = nullptr;
    for (const auto& item : items_) {
        if (item->IsVariable()) {
            ++variables;
            variable = item.get();
            continue;
        }
        blobs += item->IsBlob();
        // The fixed part ends at the furthest Offset + Size among non-variable fields, so list
        // order need not match layout order.
        fixedEnd = std::max(fixedEnd, item->Offset() + item->Size());
    }
    if (!variable)
        return;
    if (blobs > 0)
        Fail(QStringLiteral("Cannot mix btBLOB, btMemo with btLVAR, btNote"));
    if (variables > 1)
        Fail(QStringLiteral("There can be only one btLVAR, btNote field in record"));
    // Checks that the variable field starts at or after the end of every fixed field.
    if (variable->Offset() < fixedEnd)
        Fail(QStringLiteral("btLVAR, btNote must be the last field in the record"));
    if (fixedEnd + variable->Size() > kBtrvMaxVariableEnd)
        Fail(QStringLiteral("btLVAR, btNote can be at most ") + QString::number(kBtrvMaxVariableEnd - fixedEnd) +
             QStringLiteral(" bytes long"));
}

void TBTRVFields::Fail(const QString& message) const
{
    // Raises EBTRVException in every case; the owner's Frame adds context when the collection
    // belongs to a table.
    throw EBTRVException(owner_ ? owner_->Frame(message) : message);
}

} // namespace vornal
