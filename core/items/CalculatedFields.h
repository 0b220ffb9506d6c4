#pragma once
// Fields of a query item computed by an expression over each row.
#include "ClassDescription.h"
#include "FieldType.h"
#include "Variant.h"

#include <functional>
#include <memory>

namespace vornal {

class TQueryDataSet;
class TdsExprEnvironment;
class TdsRPNExpr;
class TField;

class TCalculatedField : public TCollectionItem {
    VORNAL_CLASS(TCalculatedField, TCollectionItem)

    explicit TCalculatedField(TCollection* collection = nullptr);
    ~TCalculatedField() override;

    const QString& FieldName() const { return fieldName_; }
    void SetFieldName(const QString& name) { fieldName_ = name; }
    const QString& DisplayLabel() const { return displayLabel_; }
    void SetDisplayLabel(const QString& label) { displayLabel_ = label; }
    // Length of a string field (used only for ftString).
    int Size() const { return size_; }
    void SetSize(int size) { size_ = size; }
    TFieldType DataType() const { return dataType_; }
    void SetDataType(TFieldType type) { dataType_ = type; }
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment alignment) { alignment_ = alignment; }
    // Over the row's fields written as [name].
    const QString& Expression() const { return expression_; }
    void SetExpression(const QString& expression) { expression_ = expression; }

    // Compiles Expression anew against environment (the collection's when
    // none is given); a compile error, or an aggregate function (which has no
    // value for one row), sets Failed and Error.
    void Compile(TdsExprEnvironment* environment = nullptr);
    bool Failed() const { return failed_; }
    const QString& Error() const { return error_; }
    // The field of the current data set that takes the value, or none.
    TField* Field() const { return field_; }
    void SetField(TField* field) { field_ = field; }
    // The value for the current row; raises the expression's errors.
    Variant Evaluate();

    void Assign(const TPersistent* source) override;
    QString DisplayName() const override { return fieldName_; }

private:
    QString fieldName_;
    QString displayLabel_;
    int size_ = 0;
    TFieldType dataType_ = ftUnknown;
    TAlignment alignment_ = taLeftJustify;
    QString expression_;
    std::unique_ptr<TdsRPNExpr> expr_;
    bool failed_ = false;
    QString error_;
    TField* field_ = nullptr;
};

class TCalculatedFields : public TCollection {
    VORNAL_CLASS(TCalculatedFields, TCollection)

    explicit TCalculatedFields(TPersistent* owner = nullptr);

    TCalculatedField* Add() { return static_cast<TCalculatedField*>(TCollection::Add()); }
    TCalculatedField* Items(int index) const { return static_cast<TCalculatedField*>(TCollection::Items(index)); }
    // Kept by the query wizard for its preview; an item's collection keeps none.
    TdsExprEnvironment* Environment() const { return environment_; }
    void SetEnvironment(TdsExprEnvironment* environment) { environment_ = environment; }
    // Every field forgets its field object (the data set is going).
    void Unbind();
    // Sets the value of every bound field that compiled for the current row;
    // a field whose value fails goes to Failed with the message.
    void Calculate(const std::function<void(TCalculatedField& Field, const QString& Message)>& Failed);

private:
    TdsExprEnvironment* environment_ = nullptr;
};

// Gives Query, not yet open, a field for each of its columns and one for each
// calculated field; each calculated field is compiled against Environment
// (see Failed) and bound to its field. Probe gives a second query to run when
// the driver learns the columns only by running the query.
void AddCalculatedFields(TQueryDataSet& Query, const std::function<std::unique_ptr<TQueryDataSet>()>& Probe,
                         TCalculatedFields& Fields, TdsExprEnvironment* Environment);

} // namespace vornal
