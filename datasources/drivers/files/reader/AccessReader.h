#pragma once
// Reads Access (.mdb) files with libmdb: the user tables (no MSys* tables),
// their typed columns, and their rows.
#include "FileReaderStream.h"

#include <QList>

namespace vornal {

class TAccessDatabase {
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
    // Writes the table's Table record and a Row record per row, typed as its fields.
    void WriteRows(const Table& table, TReaderStreamWriter& out);

private:
    QString fileName_;
    void* mdb_ = nullptr; // the MdbHandle
    QList<Table> tables_;
};

} // namespace vornal
