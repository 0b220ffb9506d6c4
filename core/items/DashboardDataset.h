#pragma once
// The query item: its SQL text plus the project's variables become an open
// data set of the item's database, with calculated fields.
#include "CalculatedFields.h"
#include "DashboardExprEnvironment.h"
#include "DashboardItem.h"
#include "VornalDatabaseConnection.h"

#include <memory>

namespace vornal {

class TQueryDataSet;

class TDashboardDataset : public TDashboardItem {
    VORNAL_CLASS(TDashboardDataset, TDashboardItem)

    explicit TDashboardDataset(TComponent* owner = nullptr);
    ~TDashboardDataset() override;

    // --- published ---
    const QString& Database() const { return database_; }
    void SetDatabase(const QString& name) { database_ = name; }
    TStrings* SQL() const { return sql_.get(); }
    void SetSQL(const TStrings* lines) { sql_->Assign(lines); }
    TCalculatedFields* CalculatedFields() const { return calculatedFields_.get(); }

    // The open query, or none: before the first open, when the database is not
    // connected, and after a failed open.
    TQueryDataSet* DataSet() const { return dataSet_.get(); }
    TDashboardExprEnvironment* Environment() const { return environment_.get(); }

    void Open() override { OpenDataSet(); }
    QString ReadProblems() const override;
    void Close() override;
    void AssignSettings(const TDashboardItem* Source) override;
    // True when the SQL text takes a value (between percent signs or as a
    // parameter) from a variable whose result reads VarName.
    bool UsesVariable(const QString& VarName) override;

    // Variables between percent signs substituted, parameters taken from the
    // variables of the same name, calculated fields added, then opened.
    void OpenDataSet();
    // The SQL text with every "%VarName%" of the project's variables replaced
    // by the variable's SQL text (only variables whose placeholder occurs are
    // evaluated).
    QString SubstitutedSQL() const;
    // Every row as a JSON object, rows separated by ","; empty without data set.
    QString GetRowsJSON();
    // The data set's calculated-fields handler.
    void DoCalcFields();

protected:
    void ReleaseProjectData() override;
    // Rows the query reads at a time; 0 reads them all when it opens.
    virtual int FetchBatchSize() const { return 0; }

private:
    void FreeDataSet();
    // The query opened with its calculated fields.
    std::unique_ptr<TQueryDataSet> RunQuery(TConnection& connection, const QString& sql, const TVornalParams& params);

    QString database_;
    std::unique_ptr<TStringList> sql_;
    std::unique_ptr<TCalculatedFields> calculatedFields_;
    std::unique_ptr<TDashboardExprEnvironment> environment_;
    std::unique_ptr<TQueryDataSet> dataSet_;
};

} // namespace vornal
