#pragma once
// The field classes of each data type, under their classic names.
#include "Field.h"

namespace vornal {

// Text of Size characters at most (Size 0: unlimited); also fixed-char, wide and GUID types.
class TStringField : public TField {
public:
    explicit TStringField(TFieldType type = ftString);

protected:
    QString GetText(const Variant& value, bool displayText) const override;
    Variant ConvertValue(const Variant& value) const override;
    int DefaultDisplayWidth() const override { return Size() > 0 ? Size() : 20; }
};

class TWideStringField : public TStringField {
public:
    TWideStringField() : TStringField(ftWideString) {}
};

class TGuidField : public TStringField {
public:
    TGuidField() : TStringField(ftGuid) {}
};

// Numbers: right-aligned, with DisplayFormat and EditFormat in FormatFloat form.
class TNumericField : public TField {
public:
    explicit TNumericField(TFieldType type);
    QString DisplayFormat() const { return displayFormat_; }
    void SetDisplayFormat(const QString& format) { displayFormat_ = format; }
    QString EditFormat() const { return editFormat_; }
    void SetEditFormat(const QString& format) { editFormat_ = format; }

protected:
    // The format that applies to a text of this kind, empty when none does.
    QString FormatFor(bool displayText) const;

private:
    QString displayFormat_;
    QString editFormat_;
};

// Whole numbers within the range of the type (smallint, word, integer, largeint ...).
class TIntegerField : public TNumericField {
public:
    explicit TIntegerField(TFieldType type = ftInteger);
    qint64 MinValue() const { return min_; }
    qint64 MaxValue() const { return max_; }

protected:
    QString GetText(const Variant& value, bool displayText) const override;
    Variant ConvertValue(const Variant& value) const override;
    int DefaultDisplayWidth() const override;

private:
    qint64 min_;
    qint64 max_;
};

class TSmallintField : public TIntegerField {
public:
    TSmallintField() : TIntegerField(ftSmallint) {}
};
class TWordField : public TIntegerField {
public:
    TWordField() : TIntegerField(ftWord) {}
};
class TAutoIncField : public TIntegerField {
public:
    TAutoIncField() : TIntegerField(ftAutoInc) {}
};
class TLargeintField : public TIntegerField {
public:
    TLargeintField() : TIntegerField(ftLargeint) {}
};

// Floating-point numbers; Currency shows the settings' currency form when no
// DisplayFormat is given. Also currency, BCD and the other float types.
class TFloatField : public TNumericField {
public:
    explicit TFloatField(TFieldType type = ftFloat);
    bool Currency() const { return currency_; }
    void SetCurrency(bool currency) { currency_ = currency; }

protected:
    QString GetText(const Variant& value, bool displayText) const override;
    Variant ConvertValue(const Variant& value) const override;

private:
    bool currency_;
};

class TCurrencyField : public TFloatField {
public:
    TCurrencyField() : TFloatField(ftCurrency) {}
};
// Exact decimals: kept as their canonical decimal text (DecimalText.h), so the
// texts show every digit; Value() and the arithmetic see a double. A double
// stored by an engine that has no exact form is kept and shown as a float.
class TBCDField : public TFloatField {
public:
    explicit TBCDField(TFieldType type = ftBCD) : TFloatField(type) { plainStored_ = false; }

protected:
    QString GetText(const Variant& value, bool displayText) const override;
    Variant ConvertValue(const Variant& value) const override;
    Variant ValueOfStored(const Variant& stored) const override;
    bool NumberOfStoredText(std::string_view text, double& value) const override;
};
class TFMTBCDField : public TBCDField {
public:
    TFMTBCDField() : TBCDField(ftFMTBcd) {}
};

// Booleans shown and parsed through DisplayValues, "True;False" by default.
class TBooleanField : public TField {
public:
    TBooleanField();
    QString DisplayValues() const { return displayValues_; }
    void SetDisplayValues(const QString& values) { displayValues_ = values; }

protected:
    QString GetText(const Variant& value, bool displayText) const override;
    Variant ConvertValue(const Variant& value) const override;
    int DefaultDisplayWidth() const override { return 5; }

private:
    QString TextValue(bool value) const;
    QString displayValues_ = QStringLiteral("True;False");
};

// Dates and times; DisplayFormat in FormatDateTime form.
class TDateTimeField : public TField {
public:
    explicit TDateTimeField(TFieldType type = ftDateTime);
    QString DisplayFormat() const { return displayFormat_; }
    void SetDisplayFormat(const QString& format) { displayFormat_ = format; }

protected:
    QString GetText(const Variant& value, bool displayText) const override;
    Variant ConvertValue(const Variant& value) const override;
    int DefaultDisplayWidth() const override { return DataType() == ftDateTime || DataType() == ftTimeStamp ? 18 : 10; }

private:
    QString displayFormat_;
};

class TDateField : public TDateTimeField {
public:
    TDateField() : TDateTimeField(ftDate) {}
};
class TTimeField : public TDateTimeField {
public:
    TTimeField() : TDateTimeField(ftTime) {}
};
class TSQLTimeStampField : public TDateTimeField {
public:
    TSQLTimeStampField() : TDateTimeField(ftTimeStamp) {}
};

// Binary and text blobs; their display text names the type ("(MEMO)", lower
// case when null), their AsString gives the content.
class TBlobField : public TField {
public:
    explicit TBlobField(TFieldType type = ftBlob);

protected:
    QString GetText(const Variant& value, bool displayText) const override;
    Variant ConvertValue(const Variant& value) const override;
};

class TMemoField : public TBlobField {
public:
    explicit TMemoField(TFieldType type = ftMemo) : TBlobField(type) {}
};
class TWideMemoField : public TMemoField {
public:
    TWideMemoField() : TMemoField(ftWideMemo) {}
};
class TGraphicField : public TBlobField {
public:
    TGraphicField() : TBlobField(ftGraphic) {}
};

// Any value, kept as given.
class TVariantField : public TField {
public:
    TVariantField() : TField(ftVariant) {}
};

// A field of the default class for the type; EDatabaseError for types that hold
// no plain value (cursor, ADT, array, reference, nested data set ...).
std::unique_ptr<TField> CreateField(TFieldType type);

} // namespace vornal
