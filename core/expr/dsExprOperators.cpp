// The operators of the expression language on dynamic values.
#include "dsExpr.h"

namespace vornal {

namespace {

// Only the orders Equal, Less and Greater make a comparison hold; NotEqual holds for any order
// other than Equal, and any op that is not a comparison gives false.
bool Holds(VarCompare order, RPNOp op)
{
    switch (op) {
    case RPNOp::Equal: return order == VarCompare::Equal;
    case RPNOp::NotEqual: return order != VarCompare::Equal;
    case RPNOp::Less: return order == VarCompare::Less;
    case RPNOp::Greater: return order == VarCompare::Greater;
    case RPNOp::LessEqual: return order == VarCompare::Less || order == VarCompare::Equal;
    case RPNOp::GreaterEqual: return order == VarCompare::Greater || order == VarCompare::Equal;
    default: return false;
    }
}

Variant ApplyBinary(RPNOp op, const Variant& left, const Variant& right, const FormatSettings& fs)
{
    switch (op) {
    case RPNOp::Plus:
        // A null left operand leaves the right one as it is; a text on either
        // side joins the text forms.
        if (left.isNull())
            return right;
        // The length is checked before the two texts are joined, so a text that is too long is
        // refused without being built.
        if (left.isString() || right.isString()) {
            const QString l = left.toString(fs), r = right.toString(fs);
            CheckExprTextLength(l.size() + r.size());
            return Variant(l + r);
        }
        return VarAdd(left, right, fs);
    // A null left operand turns the minus into a negation of the right operand.
    case RPNOp::Minus: return left.isNull() ? VarNeg(right, fs) : VarSub(left, right, fs);
    case RPNOp::Multiply: return VarMul(left, right, fs);
    case RPNOp::Divide: return VarDiv(left, right, fs);
    case RPNOp::And: return VarAnd(left, right, fs);
    case RPNOp::Or: return VarOr(left, right, fs);
    // Every op not handled above is treated as a comparison and gives a Boolean.
    default: return Variant(Holds(CompareValues(left, right, fs), op));
    }
}

Variant ApplyUnary(RPNOp op, const Variant& operand, const FormatSettings& fs)
{
    switch (op) {
    case RPNOp::Not: return VarNot(operand, fs);
    case RPNOp::UnaryMinus: return VarNeg(operand, fs);
    default: return operand;
    }
}

} // namespace

Variant TRPNOperator::Evaluate()
{
    // Stepping back one place puts the position on the last operand, so the right operand is
    // evaluated before the left one.
    expr_->SetPosition(expr_->Position() - 1);
    if (IsUnary())
        return Apply(expr_->EvaluateNext());
    const Variant right = expr_->EvaluateNext();
    const Variant left = expr_->EvaluateNext();
    return Apply(left, right);
}

Variant TRPNOperator::Apply(const Variant& operand) const
{
    const FormatSettings& fs = expr_->Settings();
    try {
        return ApplyUnary(code_, operand, fs);
    } catch (const Exception& e) {
        // The message shows the operator text followed by the operand, for example "Can't
        // calculate NOT x".
        throw EExprException(QStringLiteral("Can't calculate %1 %2.\r\n%3.").arg(text_, operand.toString(fs), e.message()));
    }
}

Variant TRPNOperator::Apply(const Variant& left, const Variant& right) const
{
    const FormatSettings& fs = expr_->Settings();
    try {
        return ApplyBinary(code_, left, right, fs);
    } catch (const EExprException&) {
        // This handler comes before the Exception handler, so an EExprException passes through
        // unchanged instead of being wrapped with the operand texts.
        throw; // a text too long: its operands are not worth quoting
    } catch (const Exception& e) {
        throw EExprException(QStringLiteral("Can't calculate %1%2%3.\r\n%4.")
                                 .arg(left.toString(fs), text_, right.toString(fs), e.message()));
    }
}

} // namespace vornal
