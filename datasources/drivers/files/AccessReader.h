#pragma once
// Reads Access (.mdb) files with libmdb: the user tables (no MSys* tables),
// their typed columns, and their rows as in-memory data sets for the local
// SQL engine. The file stays open while the connection is.
#include "SqlEngine.h"

#include <QList>


namespace vornal {

class TAccessDatabase : public std::enable_shared_from_this<TAccessDatabase> {
public:
    // A missing file or one that is no Access database raises a message naming it.
    explicit TAccessDatabase(const QString& fileName);
    ~TAccessDatabase();
    TAccessDatabase(const TAccessDatabase&) = delete;
    TAccessDatabase& operator=(const TAccessDatabase&) = delete;

    struct Table {
        QString name;
        std::vector<TFieldDef> fields;
    };
    const QList<Table>& Tables() const { return tables_; }
    // Every row of a table, typed as its fields.
    std::shared_ptr<TDataSet> Rows(const Table& table);
    // A provider for the engine per table.
    std::shared_ptr<ISqlTableProvider> Provider(const Table& table);

private:
    QString fileName_;
    void* mdb_ = nullptr; // the MdbHandle
    QList<Table> tables_;
};

} // namespace vornal
