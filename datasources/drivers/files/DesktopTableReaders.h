#pragma once
// The readers behind DesktopTables.h, one per file kind: each checks the
// header when constructed and reads every row into a read-only data set.
#include "MemDataSet.h"
#include "SqlEngine.h"

namespace vornal {

class TDesktopTableReader : public ISqlTableProvider {
public:
    std::vector<TFieldDef> Fields() override { return fields_; }

protected:
    // A data set with the reader's fields, open and empty.
    std::shared_ptr<TMemDataSet> NewRows() const;
    // The filled rows made read-only, on the first.
    static std::shared_ptr<TDataSet> Finished(const std::shared_ptr<TMemDataSet>& rows);

    std::vector<TFieldDef> fields_;
};

class TParadoxReader : public TDesktopTableReader {
public:
    explicit TParadoxReader(const QString& path);
    std::shared_ptr<TDataSet> DataSet() override;

private:
    QString path_;
};

// Queries read a dBase file where it lies, pass by pass.
class TDBaseReader : public TDesktopTableReader, public ISqlTableScanner {
public:
    explicit TDBaseReader(const QString& path);
    std::shared_ptr<TDataSet> DataSet() override;
    ISqlTableScanner* Scanner() override { return this; }
    qint64 EstimatedRows() override { return records_; }
    std::unique_ptr<ISqlTableScan> Open() override;

private:
    QString path_;
    QString codePage_;
    bool asciiAsIs_ = false; // the code page decodes bytes below 128 as ASCII
    int records_ = 0;
};

} // namespace vornal
