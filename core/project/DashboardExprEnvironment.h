#pragma once
// The expression environment of the dashboard model: the project's (with
// SQLVALUE) and each query item's (reading the fields of its data set's
// current row).
#include "dsExpr.h"

namespace vornal {

class TDashboardProject;
class TDataSet;
class TField;

class TDashboardExprEnvironment : public TdsExprEnvironment {
public:
    // Set only for the project's environment.
    TDashboardProject* Project = nullptr;
    TDataSet* DataSet = nullptr;

    // The field of DataSet named by fieldName after its first "." (an alias
    // prefix such as "t."); empty when there is no data set or no such field.
    Variant GetFieldValue(const QString& fieldName) override;
    // The same, with the alias prefix dropped once.
    int FieldIndex(const QString& fieldName) override;
    Variant FieldValue(int index) override;

private:
    Variant ValueOf(const QString& name) const;
    static Variant ValueOf(const TField* field);
    // Fields of DataSet by FieldIndex number, found again when the data set
    // or its fields change.
    TField* IndexedField(int index);

    const TDataSet* indexedSet_ = nullptr;
    quint64 indexedGeneration_ = 0;
    std::vector<TField*> indexedFields_;
};

// SQLVALUE(database name, sql): the first field of the first row, null when
// the query gives no row.
class TSQLValue : public TRPNFunction {
public:
    explicit TSQLValue(TdsRPNExpr* expr) : TRPNFunction(expr) {}
    Variant Execute() override;
    QString FunctionName() const override;
    QString ParamTypes() const override;
    QString Category() const override;
    QString ParamNames() const override;
    QString Description() const override;
};

} // namespace vornal
