#pragma once
// A field of a data set: a named column of the current record with its type,
// display properties and typed value access. The classes of each field type are
// in FieldKinds.h; CreateField gives the default class for a type.
#include "FieldType.h"
#include "FormatSettings.h"
#include "Variant.h"
#include <QString>
#include <memory>
#include <string_view>
#include <vector>

namespace vornal {

class TDataSet;
struct TPlainCell;

enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };

class TField {
public:
    explicit TField(TFieldType type);
    virtual ~TField();
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    TDataSet* DataSet() const { return dataSet_; }
    TFieldType DataType() const { return dataType_; }

    QString FieldName() const { return fieldName_; }
    void SetFieldName(const QString& name);
    TFieldKind FieldKind() const { return kind_; }
    void SetFieldKind(TFieldKind kind);
    // Calculated, lookup and internal-calc fields hold their values per current
    // record in the data set; data fields read the record.
    bool Calculated() const { return kind_ != fkData; }

    int Size() const { return size_; }
    void SetSize(int size);
    QString DisplayLabel() const { return displayLabel_.isEmpty() ? fieldName_ : displayLabel_; }
    void SetDisplayLabel(const QString& label) { displayLabel_ = label; }
    QString DisplayName() const { return DisplayLabel(); }
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment alignment) { alignment_ = alignment; }
    int DisplayWidth() const { return displayWidth_ > 0 ? displayWidth_ : DefaultDisplayWidth(); }
    void SetDisplayWidth(int width) { displayWidth_ = width; }
    bool Visible() const { return visible_; }
    void SetVisible(bool visible) { visible_ = visible; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool Required() const { return required_; }
    void SetRequired(bool required) { required_ = required; }

    // Position in the data set's field list (-1 without data set) and, for a
    // data field of an open data set, its 1-based column among the field defs.
    int Index() const;
    int FieldNo() const { return fieldNo_; }

    // Value of the current record; null without one.
    Variant Value() const;
    // The value as the data set keeps it; differs from Value() for a BCD
    // field, which keeps its exact decimal text and gives a double.
    Variant StoredValue() const;
    // Stores the value converted to the field's type (the data set must be in
    // an editing state, or calculating for calculated fields).
    void SetValue(const Variant& value);
    Variant AsVariant() const { return Value(); }
    void SetAsVariant(const Variant& value) { SetValue(value); }
    bool IsNull() const;
    void Clear() { SetValue(Variant::null()); }

    // Typed access; a null reads as 0, "", False or 0.0.
    QString AsString() const;
    void SetAsString(const QString& text) { SetValue(Variant(text)); }
    int AsInteger() const;
    void SetAsInteger(int value) { SetValue(Variant(value)); }
    qint64 AsLargeInt() const;
    void SetAsLargeInt(qint64 value) { SetValue(Variant(value)); }
    double AsFloat() const;
    void SetAsFloat(double value) { SetValue(Variant(value)); }
    double AsCurrency() const { return AsFloat(); }
    void SetAsCurrency(double value) { SetAsFloat(value); }
    TDateTime AsDateTime() const;
    void SetAsDateTime(TDateTime value) { SetValue(Variant::fromDateTime(value)); }
    bool AsBoolean() const;
    void SetAsBoolean(bool value) { SetValue(Variant(value)); }

    // The text shown in grids (DisplayFormat applied) and the text for editing.
    QString DisplayText() const { return TextOf(StoredValue(), true); }
    QString Text() const { return TextOf(StoredValue(), false); }
    void SetText(const QString& text) { SetAsString(text); }

    // The same texts for a value of this field read elsewhere (a row that a grid
    // reads directly), and the conversion SetValue applies.
    QString TextOf(const Variant& value, bool displayText) const;
    Variant Convert(const Variant& value) const;
    // Value() is the value as stored (see StoredValue).
    bool PlainStored() const { return plainStored_; }

    const FormatSettings& formatSettings() const;

protected:
    // Both see every value, null included.
    virtual QString GetText(const Variant& value, bool displayText) const;
    virtual Variant ConvertValue(const Variant& value) const;
    // Value() of a stored value; null only for a null.
    virtual Variant ValueOfStored(const Variant& stored) const { return stored; }
    // The number a stored text of Latin-1 characters gives AsFloat, read in
    // place; false sends the read through Value (the default).
    virtual bool NumberOfStoredText(std::string_view, double&) const { return false; }
    virtual int DefaultDisplayWidth() const { return 10; }
    [[noreturn]] void AccessError(const QString& typeName) const;
    [[noreturn]] void InvalidValue(const QString& text, const QString& kind) const;
    // False for a class whose ValueOfStored or text of a stored text differs
    // from the stored value: its reads always go through Value.
    bool plainStored_ = true;

private:
    // The typed reads take a cell that the data set keeps in plain form
    // straight from its store; StoredCell takes it whatever the field makes
    // of it. Inline, in Field.cpp: every typed read starts here.
    inline bool StoredCell(TPlainCell& cell) const;
    inline bool PlainCell(TPlainCell& cell) const;

    friend class TDataSet;
    TDataSet* dataSet_ = nullptr;
    TFieldType dataType_;
    QString fieldName_;
    TFieldKind kind_ = fkData;
    int size_ = 0;
    QString displayLabel_;
    TAlignment alignment_ = taLeftJustify;
    int displayWidth_ = 0;
    bool visible_ = true;
    bool readOnly_ = false;
    bool required_ = false;
    int fieldNo_ = 0;     // bound column + 1, data fields only
    int calcIndex_ = -1;  // slot in the data set's calculated values
};

// The fields of a data set in order; owns them.
class TFields {
public:
    int Count() const { return int(fields_.size()); }
    TField* operator[](int index) const { return fields_.at(size_t(index)).get(); }
    // Case-insensitive search; FindField gives null, FieldByName raises.
    TField* FindField(const QString& name) const;
    int IndexOf(const TField* field) const;
    auto begin() const { return fields_.begin(); }
    auto end() const { return fields_.end(); }

private:
    friend class TDataSet;
    std::vector<std::unique_ptr<TField>> fields_;
};

} // namespace vornal
