#pragma once
// The evaluation form of a compiled expression: a flat list of steps over a
// value stack sized once, built from the items of a TdsRPNExpr. Field names
// are turned into the environment's field numbers when it is built, parts
// made only of constants and pure functions are computed then, and IF
// evaluates only the branch it chooses.
//
// Operands are evaluated in the order of the item-by-item evaluation (the last
// operand first), so side effects and the error raised first stay the same.
#include "dsExpr.h"

namespace vornal {

class TRPNProgram {
public:
    // Built from expr's items; expr must have no aggregate functions.
    explicit TRPNProgram(TdsRPNExpr& expr);

    Variant Run();

private:
    enum class StepKind : quint8 {
        Constant, // push constants_[arg]
        Field,    // push the environment's field number arg
        Item,     // push the item-by-item value of the item at arg
        Unary,    // apply the operator to the top
        Binary,   // apply the operator to the top (left) and the one below (right)
        Call,     // call the function on the top arg values, the first on top
        Choose,   // pop the condition of IF; on false continue at arg
        Jump,     // continue at arg
    };
    struct Step {
        StepKind kind;
        int arg;
        TRPNObject* item;
    };
    // The item-tree shape: where each item's sub-expression starts and whether
    // it can be computed while building.
    struct Node {
        int start;
        bool constant;
    };

    void Emit(int index);
    void EmitOperands(int index);
    bool TryFold(int index);

    TdsRPNExpr& expr_;
    std::vector<Node> nodes_;
    std::vector<Step> steps_;
    std::vector<Variant> constants_;
    std::vector<Variant> stack_;
    int depth_ = 0; // values on the stack at the step being added
    int maxDepth_ = 0;
};

} // namespace vornal
