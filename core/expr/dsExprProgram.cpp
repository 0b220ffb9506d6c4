/*
 * Turns the items of a TdsRPNExpr into a flat list of steps and runs them on a value stack that is
 * sized once. The constructor rebuilds the item tree from each item's operand count. For every
 * item it records where its sub-expression starts and whether that sub-expression can be computed
 * while building. Emit then walks the tree down from the last item. It folds constant parts
 * through the item-by-item evaluation and turns field names into environment numbers. It lays out
 * IF as a condition, a conditional jump and two branches. Run executes the steps with a program
 * counter over the stack that Emit sized.
 */
#include "dsExprProgram.h"

#include <algorithm>

namespace vornal {

TRPNProgram::TRPNProgram(TdsRPNExpr& expr) : expr_(expr)
{
    const auto& items = expr.Items();
    // The shape of the item tree, from the operand counts.
    std::vector<int> roots;
    nodes_.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const TRPNObject& item = *items[i];
        const int operands = item.OperandCount();
        // Starts at its own index; each operand's sub-expression lies before it, so start becomes
        // the smallest start among them. For a b + (items 0, 1, 2) the operands are roots 0 and 1,
        // so node 2 starts at 0.
        Node node{int(i), false};
        bool constantOperands = true;
        for (int k = 0; k < operands; ++k) {
            // The operands are the last `operands` entries of roots, the first operand deepest.
            const Node& operand = nodes_[std::size_t(roots[roots.size() - std::size_t(operands - k)])];
            node.start = std::min(node.start, operand.start);
            constantOperands = constantOperands && operand.constant;
        }
        roots.resize(roots.size() - std::size_t(operands));
        // Plain values are constant, and so are operators over constants and pure non-aggregate
        // functions over constants; fields and other kinds are not.
        switch (item.Kind()) {
        case RPNKind::Operand: node.constant = true; break;
        case RPNKind::Operator: node.constant = constantOperands; break;
        case RPNKind::Function: {
            const auto& function = static_cast<const TRPNFunction&>(item);
            node.constant = constantOperands && function.IsPure() && !function.IsAggregate();
            break;
        }
        default: break;
        }
        nodes_.push_back(node);
        roots.push_back(int(i));
    }
    // The last item is the root of the whole expression, and every other item is reached through
    // its operands.
    Emit(int(items.size()) - 1);
    // Sized to the deepest point seen while emitting, so Run never grows it.
    stack_.resize(std::size_t(maxDepth_));
}

// Operands last first, as the item-by-item evaluation takes them; the first
// operand ends on top.
void TRPNProgram::EmitOperands(int index)
{
    // The last operand's root sits just before the item, and each earlier operand ends just before
    // the start of the one after it. For a b - this emits b (index 1), then a (start of 1, minus
    // 1, gives 0).
    int operand = index - 1;
    for (int k = expr_.Items()[std::size_t(index)]->OperandCount(); k > 0; --k) {
        Emit(operand);
        operand = nodes_[std::size_t(operand)].start - 1;
    }
}

bool TRPNProgram::TryFold(int index)
{
    try {
        // The item is evaluated now, item by item; on success the whole sub-expression becomes one
        // Constant step.
        expr_.SetPosition(index);
        constants_.push_back(expr_.EvaluateNext());
    } catch (const Exception&) {
        // Left to fail on every evaluation, as before.
        return false;
    }
    steps_.push_back({StepKind::Constant, int(constants_.size()) - 1, nullptr});
    return true;
}

void TRPNProgram::Emit(int index)
{
    TRPNObject* item = expr_.Items()[std::size_t(index)].get();
    const int depth = depth_;
    switch (item->Kind()) {
    case RPNKind::Operand:
        constants_.push_back(static_cast<TRPNOperand*>(item)->Value());
        steps_.push_back({StepKind::Constant, int(constants_.size()) - 1, nullptr});
        break;
    case RPNKind::DataField:
        if (TdsExprEnvironment* environment = expr_.Environment())
            steps_.push_back(
                {StepKind::Field, environment->FieldIndex(static_cast<TRPNDataField*>(item)->Name()), nullptr});
        else
            steps_.push_back({StepKind::Item, index, nullptr});
        break;
    case RPNKind::Operator:
        if (nodes_[std::size_t(index)].constant && TryFold(index))
            break;
        EmitOperands(index);
        steps_.push_back({static_cast<TRPNOperator*>(item)->IsUnary() ? StepKind::Unary : StepKind::Binary, 0, item});
        break;
    case RPNKind::Function: {
        if (nodes_[std::size_t(index)].constant && TryFold(index))
            break;
        auto* function = static_cast<TRPNFunction*>(item);
        // Laid out as condition, Choose, true branch, Jump, false branch, so only the chosen
        // branch runs; unlike other operands, the condition is emitted first.
        if (function->IsConditional() && function->OperandCount() == 3) {
            const int whenFalse = index - 1;
            const int whenTrue = nodes_[std::size_t(whenFalse)].start - 1;
            const int condition = nodes_[std::size_t(whenTrue)].start - 1;
            Emit(condition);
            const std::size_t choose = steps_.size();
            steps_.push_back({StepKind::Choose, 0, item});
            // Choose pops the condition, so the true branch starts at the depth this IF started
            // with.
            depth_ = depth;
            Emit(whenTrue);
            const std::size_t jump = steps_.size();
            steps_.push_back({StepKind::Jump, 0, nullptr});
            // On false, Choose continues just after the Jump, where the false branch begins.
            steps_[choose].arg = int(steps_.size());
            // Only one branch runs, so the false branch also starts from that depth.
            depth_ = depth;
            Emit(whenFalse);
            steps_[jump].arg = int(steps_.size());
            break;
        }
        EmitOperands(index);
        steps_.push_back({StepKind::Call, function->OperandCount(), item});
        break;
    }
    default: steps_.push_back({StepKind::Item, index, nullptr}); break;
    }
    // Every sub-expression leaves one value.
    depth_ = depth + 1;
    maxDepth_ = std::max(maxDepth_, depth_);
}

Variant TRPNProgram::Run()
{
    Variant* const bottom = stack_.data();
    Variant* top = bottom; // the next free slot
    TdsExprEnvironment* environment = expr_.Environment();
    const Step* const steps = steps_.data();
    const std::size_t count = steps_.size();
    for (std::size_t pc = 0; pc < count; ++pc) {
        const Step& step = steps[pc];
        switch (step.kind) {
        case StepKind::Constant: *top++ = constants_[std::size_t(step.arg)]; break;
        case StepKind::Field: *top++ = environment->FieldValue(step.arg); break;
        case StepKind::Item:
            expr_.SetPosition(step.arg);
            *top++ = expr_.EvaluateNext();
            break;
        case StepKind::Unary: top[-1] = static_cast<const TRPNOperator*>(step.item)->Apply(top[-1]); break;
        case StepKind::Binary:
            // The result takes the right operand's slot, leaving one value where there were two.
            top[-2] = static_cast<const TRPNOperator*>(step.item)->Apply(top[-1], top[-2]);
            --top;
            break;
        case StepKind::Call: {
            // The operands are read in place below top (the first one on top), so the result is
            // taken before the arg values are popped and replaced by it.
            Variant result = static_cast<TRPNFunction*>(step.item)->CallOnStack(top - 1);
            top -= step.arg;
            *top++ = std::move(result);
            break;
        }
        case StepKind::Choose: {
            --top;
            static_cast<const TRPNFunction*>(step.item)->CheckParam(0, *top);
            if (!top->toBool())
                pc = std::size_t(step.arg) - 1;
            break;
        }
        case StepKind::Jump: pc = std::size_t(step.arg) - 1; break;
        }
    }
    // The root sub-expression leaves its single value in the bottom slot.
    Variant result = std::move(*bottom);
    // Texts of the steps are not kept alive between evaluations.
    for (Variant* slot = bottom + 1; slot < bottom + stack_.size(); ++slot)
        if (slot->isString())
            *slot = Variant();
    return result;
}

} // namespace vornal
