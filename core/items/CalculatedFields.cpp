#include "CalculatedFields.h"

#include "DashboardEnums.h"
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
    if (!environment)
        if (auto* fields = dynamic_cast<TCalculatedFields*>(Collection()))
            environment = fields->Environment();
    expr_.reset();
    auto expr = std::make_unique<TdsRPNExpr>();
    expr->SetEnvironment(environment);
    expr->SetExpression(expression_);
    try {
        expr->Compile();
        if (expr->UsesAggregates())
            throw EExprException(
                QStringLiteral("Aggregate functions cannot be used in a calculated field: %1").arg(expression_));
        failed_ = false;
        error_.clear();
    } catch (const Exception& e) {
        failed_ = true;
        error_ = e.message();
    }
    expr_ = std::move(expr);
}

Variant TCalculatedField::Evaluate()
{
    if (!expr_)
        Compile();
    return expr_->Evaluate();
}

void TCalculatedField::Assign(const TPersistent* source)
{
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

} // namespace vornal
