#pragma once
// Column descriptions of a data set: what its source holds, before and apart
// from the field objects that show them.
#include "FieldType.h"
#include <QString>
#include <vector>

namespace vornal {

class TDataSet;
class TField;

struct TFieldDef {
    QString Name;
    TFieldType DataType = ftUnknown;
    int Size = 0;        // characters of a string column; 0 when unknown
    bool Required = false;
    int Precision = 0;

    // Adds a field of the default class for DataType to the closed data set,
    // named, sized and required like this column.
    TField& CreateField(TDataSet& dataSet) const;
};

class TFieldDefs {
public:
    explicit TFieldDefs(TDataSet& dataSet) : dataSet_(dataSet) {}

    // The returned reference holds until the next Add or Clear.
    TFieldDef& Add(const QString& name, TFieldType type, int size = 0, bool required = false);
    int Count() const { return int(defs_.size()); }
    const TFieldDef& operator[](int index) const { return defs_.at(size_t(index)); }
    TFieldDef& operator[](int index) { return defs_.at(size_t(index)); }
    // Case-insensitive; IndexOf gives -1, Find raises "Field '%s' not found".
    int IndexOf(const QString& name) const;
    const TFieldDef& Find(const QString& name) const;
    void Clear() { defs_.clear(); }
    // Refreshes the descriptions from the data set's source without opening it
    // (a query asks its engine); an open data set keeps the ones it opened with.
    void Update();

    auto begin() const { return defs_.begin(); }
    auto end() const { return defs_.end(); }

private:
    TDataSet& dataSet_;
    std::vector<TFieldDef> defs_;
};

} // namespace vornal
