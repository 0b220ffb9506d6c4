/*
 * Publishes a calculated field's properties, compiles its expression into an RPN evaluator, and
 * writes the results into data-set fields row by row. AddCalculatedFields builds the query's field
 * list, taken from its field definitions or, when there are none, from an opened probe query. It
 * then appends one fkCalculated field per calculated field, compiles each, and binds it to the
 * field found by its name. For each row, Calculate skips fields that failed to compile or are
 * unbound and evaluates the rest. Unbind clears every binding.
 */
#include "CalculatedFields.h"

#include "DashboardEnums.h"
#include "FieldKinds.h"
#include "QueryDataSet.h"
#include "dsExpr.h"

namespace vornal {

const TClassInfo& TCalculatedField::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TCalculatedField>([](TPropertyBuilder<TCalculatedField>& p) {
        using C = TCalculatedField;
        p.String("FieldName", &C::FieldName, &C::SetFieldName);
        p.String("DisplayLabel", &C::DisplayLabel, &C::SetDisplayLabel);
        p.Integer("Size", &C::Size, &C::SetSize);
        p.Enum("DataType", FieldTypeEnumInfo, &C::DataType, &C::SetDataType);
        p.Enum("Alignment", AlignmentInfo, &C::Alignment, &C::SetAlignment);
        p.String("Expression", &C::Expression, &C::SetExpression);
    });
    return info;
}

const TClassInfo& TCalculatedFields::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TCalculatedFields>();
    return info;
}

TCalculatedField::TCalculatedField(TCollection* collection) : TCollectionItem(collection) {}

TCalculatedField::~TCalculatedField() = default;

void TCalculatedField::Compile(TdsExprEnvironment* environment)
{
    // With no environment passed, the owning TCalculatedFields supplies its Environment; an item
    // outside such a collection compiles with a null environment.
    if (!environment)
        if (auto* fields = dynamic_cast<TCalculatedFields*>(Collection()))
            environment = fields->Environment();
    expr_.reset();
    auto expr = std::make_unique<TdsRPNExpr>();
    expr->SetEnvironment(environment);
    expr->SetExpression(expression_);
    try {
        expr->Compile();
        // Aggregates are checked only after a successful compile and raised through the same
        // catch, so they set Failed and Error just as a syntax error does.
        if (expr->UsesAggregates())
            throw EExprException(
                QStringLiteral("Aggregate functions cannot be used in a calculated field: %1").arg(expression_));
        failed_ = false;
        error_.clear();
    } catch (const Exception& e) {
        failed_ = true;
        error_ = e.message();
    }
    // The evaluator is kept even when compiling failed, so Evaluate does not compile again;
    // Calculate uses Failed to skip such fields.
    expr_ = std::move(expr);
}

Variant TCalculatedField::Evaluate()
{
    // This compiles only on the first use, with the collection's environment.
    if (!expr_)
        Compile();
    return expr_->Evaluate();
}

void TCalculatedField::Assign(const TPersistent* source)
{
    // Only the six published properties are copied; the compiled expression, the failure state and
    // the bound field stay as they were. A source that is not a calculated field goes to the base
    // class.
    auto* other = dynamic_cast<const TCalculatedField*>(source);
    if (!other) {
        TCollectionItem::Assign(source);
        return;
    }
    fieldName_ = other->fieldName_;
    displayLabel_ = other->displayLabel_;
    size_ = other->size_;
    dataType_ = other->dataType_;
    alignment_ = other->alignment_;
    expression_ = other->expression_;
}

TCalculatedFields::TCalculatedFields(TPersistent* owner) : TCollection(TCalculatedField::StaticClassInfo(), owner) {}

void TCalculatedFields::Unbind()
{
    for (int i = 0; i < Count(); ++i)
        Items(i)->SetField(nullptr);
}

void TCalculatedFields::Calculate(const std::function<void(TCalculatedField&, const QString&)>& Failed)
{
    for (int i = 0; i < Count(); ++i) {
        TCalculatedField* calculated = Items(i);
        // Failed or unbound fields are skipped silently. Only an exception from evaluating or
        // storing the value reaches Failed, and the loop then continues with the next field.
        if (calculated->Failed() || !calculated->Field())
            continue;
        try {
            calculated->Field()->SetValue(calculated->Evaluate());
        } catch (const Exception& e) {
            Failed(*calculated, e.message());
        }
    }
}

void AddCalculatedFields(TQueryDataSet& Query, const std::function<std::unique_ptr<TQueryDataSet>()>& Probe,
                         TCalculatedFields& Fields, TdsExprEnvironment* Environment)
{
    // Update refreshes the definitions; if the driver reports no columns before the query runs,
    // the fields are copied from the opened Probe query instead.
    Query.FieldDefs().Update();
    if (Query.FieldDefs().Count() > 0) {
        for (const TFieldDef& def : Query.FieldDefs())
            def.CreateField(Query);
    } else {
        std::unique_ptr<TQueryDataSet> probe = Probe();
        probe->Open();
        for (const auto& source : probe->Fields()) {
            std::unique_ptr<TField> field = CreateField(source->DataType());
            field->SetFieldName(source->FieldName());
            field->SetSize(source->Size());
            field->SetDisplayLabel(source->DisplayLabel());
            field->SetAlignment(source->Alignment());
            field->SetVisible(true);
            Query.AddField(std::move(field));
        }
    }
    for (int i = 0; i < Fields.Count(); ++i) {
        const TCalculatedField* calculated = Fields.Items(i);
        std::unique_ptr<TField> field = CreateField(calculated->DataType());
        field->SetFieldKind(fkCalculated);
        field->SetFieldName(calculated->FieldName());
        // Size is applied only to ftString; other types keep whatever size CreateField gave them.
        if (calculated->DataType() == ftString)
            field->SetSize(calculated->Size());
        field->SetDisplayLabel(calculated->DisplayLabel());
        field->SetAlignment(calculated->Alignment());
        field->SetVisible(true);
        Query.AddField(std::move(field));
    }
    // Binding is a second pass, run after every field has been added, so FindField searches the
    // complete field list. Each call recompiles, replacing any earlier result and error.
    for (int i = 0; i < Fields.Count(); ++i) {
        TCalculatedField* calculated = Fields.Items(i);
        calculated->Compile(Environment);
        calculated->SetField(Query.FindField(calculated->FieldName()));
    }
}

} // namespace vornal
