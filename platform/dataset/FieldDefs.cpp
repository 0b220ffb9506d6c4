/*
 * Builds and searches a data set's column descriptions. Add appends one, and IndexOf and Find look
 * one up by name, ignoring case. CreateField turns a description into a field object that is added
 * to the data set. Update asks a closed data set to reload the descriptions from its source.
 */
#include "FieldDefs.h"
#include "DataSet.h"
#include "FieldKinds.h"

namespace vornal {

TField& TFieldDef::CreateField(TDataSet& dataSet) const
{
    std::unique_ptr<TField> field = vornal::CreateField(DataType);
    field->SetFieldName(Name);
    // Only string types other than the memo types take the column's Size; memo fields keep the
    // size their class starts with.
    if (IsStringFieldType(DataType) && DataType != ftMemo && DataType != ftFmtMemo && DataType != ftWideMemo)
        field->SetSize(Size);
    field->SetRequired(Required);
    return dataSet.AddField(std::move(field));
}

TFieldDef& TFieldDefs::Add(const QString& name, TFieldType type, int size, bool required)
{
    TFieldDef def;
    def.Name = name;
    def.DataType = type;
    def.Size = size;
    def.Required = required;
    defs_.push_back(std::move(def));
    return defs_.back();
}

int TFieldDefs::IndexOf(const QString& name) const
{
    for (size_t i = 0; i < defs_.size(); ++i)
        if (defs_[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

const TFieldDef& TFieldDefs::Find(const QString& name) const
{
    const int index = IndexOf(name);
    if (index < 0)
        dataSet_.Error(dsmsg::FieldNotFound.arg(name));
    return defs_[size_t(index)];
}

void TFieldDefs::Update()
{
    if (!dataSet_.Active())
        dataSet_.InternalInitFieldDefs();
}

} // namespace vornal
