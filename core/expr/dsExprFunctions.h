#pragma once
// The 42 built-in functions of the expression language.
#include "dsExpr.h"

#include <functional>

namespace vornal {

// Category names shown by the expression editor; translatable texts.
QString SCategoryLogical();
QString SCategoryDateTime();
QString SCategoryString();
QString SCategoryConvert();
QString SCategoryMath();
QString SCategorySystem();

// Registers the built-in functions in their fixed order, then calls
// RegisterFunctionsHook when it is set. Set the hook only at program start.
void RegisterStandardFunctions(TdsExprEnvironment& environment);
extern std::function<void(TdsExprEnvironment&)> RegisterFunctionsHook;

} // namespace vornal
