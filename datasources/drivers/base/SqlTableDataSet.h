#pragma once
// A table of a driver's database as an editable data set: the rows are read
// whole when it opens, and each posted or deleted record is written to the
// table at once. Records are found again by the table's primary key, so a
// table without one takes new records but refuses changes and deletions.
#include "SqlRowSource.h"

namespace vornal {

class TSqlTableDataSet : public TQueryDataSet {
public:
    TSqlTableDataSet(std::shared_ptr<TSqlRowSource> source, const QString& tableName);
    ~TSqlTableDataSet() override;

    const QString& TableName() const { return tableName_; }

protected:
    void OpenRows() override;
    bool GetCanModify() const override { return true; }
    void WriteRow(int row, const std::vector<Variant>& columns) override;
    int InsertRow(int row, const std::vector<Variant>& columns) override;
    void RemoveRow(int row) override;

private:
    // " WHERE key = :k0 AND ..." for the stored row, its values added to params.
    QString KeyCondition(int row, TParams& params) const;
    void BindValue(TParams& params, const QString& name, int column, const Variant& value) const;
    TSqlRowSource& Source() const;

    std::shared_ptr<TSqlRowSource> source_;
    QString tableName_;
    std::vector<int> keyColumns_;
};

} // namespace vornal
