#pragma once
// Shared parts of the built-in function classes.
#include "dsExprFunctions.h"

#include <array>

namespace vornal {

// The class operations of one built-in function.
struct FunctionInfo {
    const char* name;
    const char* paramTypes;
    QString (*category)();
    const char* paramNames;
    const char* description;
    // See TRPNFunction::IsPure.
    bool pure = true;
};

// A function class whose class operations come from a FunctionInfo.
template <typename Base>
class Described : public Base {
public:
    Described(TdsRPNExpr* expr, const FunctionInfo& info) : Base(expr), info_(&info) {}
    QString FunctionName() const override { return QString::fromLatin1(info_->name); }
    QString ParamTypes() const override { return QString::fromLatin1(info_->paramTypes); }
    QString Category() const override { return info_->category(); }
    QString ParamNames() const override { return QString::fromLatin1(info_->paramNames); }
    QString Description() const override { return QString::fromLatin1(info_->description); }
    bool IsPure() const override { return info_->pure; }

protected:
    const Variant& Arg(int index) const { return this->args_[std::size_t(index)]; }
    QString TextArg(int index) const { return Arg(index).toString(this->expr_->Settings()); }
    double NumberArg(int index) const { return Arg(index).toDouble(); }

private:
    const FunctionInfo* info_;
};

using TStandardFunction = Described<TRPNFunction>;

// A number rounded to the nearest whole number, halves to the even one;
// "Range check error" when it does not fit 32 bits.
int WholeNumber(const Variant& value);

// Defined beside the conversion and text functions, in registration order:
// STRTONUM to REPLACE, and FORMAT, NEWLINE, UTF8DECODE.
extern const std::array<TRPNFunctionFactory, 16> kConvertAndStringFunctions;
extern const std::array<TRPNFunctionFactory, 3> kFormatAndDecodeFunctions;

} // namespace vornal
