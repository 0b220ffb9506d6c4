#pragma once
// Named parameters of an SQL text: name, data type and value.
#include "FieldType.h"
#include "SqlStatementScan.h"
#include "Variant.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace vornal {

class TParam {
public:
    explicit TParam(const QString& name, TFieldType type = ftUnknown) : name_(name), dataType_(type) {}

    QString Name() const { return name_; }
    void SetName(const QString& name) { name_ = name; }
    TFieldType DataType() const { return dataType_; }
    void SetDataType(TFieldType type) { dataType_ = type; }

    const Variant& Value() const { return value_; }
    // A parameter without a data type takes the value's.
    void SetValue(const Variant& value);
    bool IsNull() const { return value_.isNullOrEmpty(); }
    void Clear() { value_ = Variant::null(); }

    QString AsString() const { return value_.toString(); }
    void SetAsString(const QString& value) { Assign(ftString, Variant(value)); }
    int AsInteger() const { return IsNull() ? 0 : value_.toInt(); }
    void SetAsInteger(int value) { Assign(ftInteger, Variant(value)); }
    double AsFloat() const { return IsNull() ? 0 : value_.toDouble(); }
    void SetAsFloat(double value) { Assign(ftFloat, Variant(value)); }
    TDateTime AsDateTime() const { return IsNull() ? 0 : value_.toDateTime(); }
    void SetAsDateTime(TDateTime value) { Assign(ftDateTime, Variant::fromDateTime(value)); }
    bool AsBoolean() const { return !IsNull() && value_.toBool(); }
    void SetAsBoolean(bool value) { Assign(ftBoolean, Variant(value)); }

private:
    void Assign(TFieldType type, const Variant& value)
    {
        dataType_ = type;
        value_ = value;
    }

    QString name_;
    TFieldType dataType_;
    Variant value_ = Variant::null();
};

class TParams {
public:
    TParam& Add(const QString& name, TFieldType type = ftUnknown);
    int Count() const { return int(params_.size()); }
    TParam& operator[](int index) const { return *params_.at(size_t(index)); }
    // Names compare ignoring case; FindParam gives null, ParamByName raises
    // "Parameter 'name' not found".
    TParam* FindParam(const QString& name) const;
    TParam& ParamByName(const QString& name) const;
    void Clear() { params_.clear(); }
    // With doCreate, adds a parameter for every name in sql that is not there
    // yet. Returns sql with each parameter reference replaced by "?". Quotes
    // and comments are read by rules (GenericSqlRules by default).
    QString ParseSQL(const QString& sql, bool doCreate, const SqlLexicalRules& rules);
    QString ParseSQL(const QString& sql, bool doCreate);

    auto begin() const { return params_.begin(); }
    auto end() const { return params_.end(); }

private:
    std::vector<std::unique_ptr<TParam>> params_;
};

// A parameter reference :name (or :"quoted name") in an SQL text: its name and
// where the reference stands, colon included. Quoted strings and identifiers,
// comments and "::" casts hold no references; what quotes and comments are
// follows the dialect's rules.
struct TSqlParamRef {
    QString name;
    qsizetype position;
    qsizetype length;
};
// Quotes ' " ` and [names], "--" and "/* */" comments.
SqlLexicalRules GenericSqlRules();
std::vector<TSqlParamRef> FindSqlParams(const QString& sql, const SqlLexicalRules& rules = GenericSqlRules());
// The text with each reference replaced by what `replacement` gives for it.
QString ReplaceSqlParams(const QString& sql, const std::vector<TSqlParamRef>& refs,
                         const std::function<QString(const TSqlParamRef&)>& replacement);

} // namespace vornal
