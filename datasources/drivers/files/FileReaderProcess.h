#pragma once
// Excel (.xls) and Access (.mdb) files are read by VornalFileReaderCmd in a
// process of its own, since freexl and libmdb crash or loop on some damaged
// files. It runs within the query time limit and the calling work's stop
// flag, with its memory and output bounded; whatever goes wrong there is
// raised as a message naming the file, and this process goes on.
#include "XlsxReader.h"

#include <QList>

namespace vornal {

// "VornalFileReaderCmd" in the running program's folder; the environment
// variable VORNAL_FILE_READER names another program (tests).
QString FileReaderProgram();

// The reader's memory and output bound: four times MaxResultMB, at least 1 GB.
qint64 FileReaderBoundMB();

// The sheets of an .xls workbook in workbook order.
TExcelSheets ReadXlsFileApart(const QString& fileName);

// An Access file: its user tables and their fields, read when made; the rows
// of a table are read when the engine first uses it.
class TAccessFile : public std::enable_shared_from_this<TAccessFile> {
public:
    // The rows of its tables are shared by the engines of all sessions under
    // keys from shareKey (none when empty).
    explicit TAccessFile(const QString& fileName, QString shareKey = {});

    struct Table {
        QString name;
        std::vector<TFieldDef> fields;
    };
    const QList<Table>& Tables() const { return tables_; }
    // Every row of a table, typed as its fields.
    std::shared_ptr<TDataSet> Rows(const Table& table) const;
    // A provider for the engine per table.
    std::shared_ptr<ISqlTableProvider> Provider(const Table& table);

private:
    QString fileName_;
    QString shareKey_;
    QList<Table> tables_;
};

} // namespace vornal
