#pragma once
// Column definitions of a text data set: name, value type and width of each
// column, in column order.
#include "ClassDescription.h"
#include "Exception.h"
#include "FieldType.h"

namespace vornal {

// Errors of the text data set.
class ETxtException : public Exception {
public:
    using Exception::Exception;
};

enum TTxtDataType { tdtString, tdtInteger, tdtFloat, tdtDate, tdtBool, tdtTime, tdtCurrency };
enum TTxtFileType { tftDelimiter, tftFixed };
enum TTxtFileOption { tfoHeader, tfoTrimStrFields, tfoSaveTableAfterPost };
using TTxtFileOptions = TSet<TTxtFileOption>;

inline constexpr const char* TxtDataTypeNames[] = {"tdtString", "tdtInteger", "tdtFloat", "tdtDate",
                                                   "tdtBool",   "tdtTime",    "tdtCurrency"};
inline constexpr TEnumInfo TxtDataTypeInfo{"TTxtDataType", TxtDataTypeNames};
inline constexpr const char* TxtFileTypeNames[] = {"tftDelimiter", "tftFixed"};
inline constexpr TEnumInfo TxtFileTypeInfo{"TTxtFileType", TxtFileTypeNames};
inline constexpr const char* TxtFileOptionNames[] = {"tfoHeader", "tfoTrimStrFields", "tfoSaveTableAfterPost"};
inline constexpr TEnumInfo TxtFileOptionInfo{"TTxtFileOption", TxtFileOptionNames};

// The data-set field type of a column type; ETxtException for a value outside
// the enumeration.
TFieldType TxtDataTypeToFieldType(TTxtDataType type);

class TTxtField : public TCollectionItem {
    VORNAL_CLASS(TTxtField, TCollectionItem)

    explicit TTxtField(TCollection* collection = nullptr);

    const QString& FieldName() const { return fieldName_; }
    void SetFieldName(const QString& name) { fieldName_ = name; }
    TTxtDataType DataType() const { return dataType_; }
    void SetDataType(TTxtDataType type) { dataType_ = type; }
    // Width of the column in a fixed-width file and the most characters a
    // value may take, for every type; also the size of a string field.
    int Size() const { return size_; }
    void SetSize(int size) { size_ = size; }
    // Start of the column in a fixed-width row; set when the data set opens.
    int Offset() const { return offset_; }
    void SetOffset(int offset) { offset_ = offset; }

    void Assign(const TPersistent* source) override;
    QString DisplayName() const override { return fieldName_.isEmpty() ? TCollectionItem::DisplayName() : fieldName_; }

private:
    QString fieldName_;
    TTxtDataType dataType_ = tdtString;
    int size_ = 0;
    int offset_ = 0;
};

class TTxtFields : public TCollection {
    VORNAL_CLASS(TTxtFields, TCollection)

    explicit TTxtFields(TPersistent* owner = nullptr);

    TTxtField* Add() { return static_cast<TTxtField*>(TCollection::Add()); }
    TTxtField* Add(const QString& name, TTxtDataType type, int size);
    TTxtField* Items(int index) const { return static_cast<TTxtField*>(TCollection::Items(index)); }
    // The first field of that name, ignoring letter case; null when none.
    TTxtField* FindByName(const QString& name) const;
};

} // namespace vornal
