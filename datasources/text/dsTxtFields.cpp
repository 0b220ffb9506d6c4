#include "dsTxtFields.h"

namespace vornal {

TFieldType TxtDataTypeToFieldType(TTxtDataType type)
{
    switch (type) {
    case tdtString: return ftString;
    // Whole numbers become 64-bit fields, matching the qint64 that ReadPlainInteger yields.
    case tdtInteger: return ftLargeint;
    case tdtFloat: return ftFloat;
    case tdtDate: return ftDate;
    case tdtBool: return ftBoolean;
    case tdtTime: return ftTime;
    case tdtCurrency: return ftCurrency;
    }
    // Reached only for a value outside the enumeration.
    throw ETxtException(QStringLiteral("Can not convert %1 into TFieldType.").arg(TxtDataTypeInfo.Name(type)));
}

const TClassInfo& TTxtField::StaticClassInfo()
{
    // Built once on first use and shared by every TTxtField; the defaults match the members'
    // starting values.
    static const TClassInfo info = DescribeClass<TTxtField>([](TPropertyBuilder<TTxtField>& p) {
        using F = TTxtField;
        p.String("FieldName", &F::FieldName, &F::SetFieldName);
        p.Enum("DataType", TxtDataTypeInfo, &F::DataType, &F::SetDataType).Default(tdtString);
        p.Integer("Size", &F::Size, &F::SetSize).Default(0);
    });
    return info;
}

TTxtField::TTxtField(TCollection* collection) : TCollectionItem(collection) {}

void TTxtField::Assign(const TPersistent* source)
{
    // Only name, type and size are copied; Offset is left alone because the data set sets it on
    // opening. Any other source goes to the base class.
    auto* other = dynamic_cast<const TTxtField*>(source);
    if (!other) {
        TCollectionItem::Assign(source);
        return;
    }
    fieldName_ = other->fieldName_;
    dataType_ = other->dataType_;
    size_ = other->size_;
}

const TClassInfo& TTxtFields::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TTxtFields>();
    return info;
}

TTxtFields::TTxtFields(TPersistent* owner) : TCollection(TTxtField::StaticClassInfo(), owner) {}

TTxtField* TTxtFields::Add(const QString& name, TTxtDataType type, int size)
{
    TTxtField* field = Add();
    field->SetFieldName(name);
    field->SetDataType(type);
    field->SetSize(size);
    return field;
}

TTxtField* TTxtFields::FindByName(const QString& name) const
{
    // Linear search, so with duplicate names the earliest column wins.
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return Items(i);
    return nullptr;
}

} // namespace vornal
