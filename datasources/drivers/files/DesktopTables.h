#pragma once
// Desktop tables: Paradox (.db, read by pxlib, blobs from the .mb file beside
// it) and dBase (.dbf, read by shapelib; memos, kept in .dbt files that
// shapelib does not read, come empty) files of a folder, as read-only tables
// of the local SQL engine: a Paradox table is read whole into memory, a dBase
// table is read where it lies by each query. Texts are converted from each
// file's code page (its header or .cpg file, else the process code page).
#include "SqlEngine.h"

#include <QList>

namespace vornal {

struct TDesktopTableFile {
    QString name; // the file name without extension
    QString path;
};

// The .db and .dbf files of a folder by name without extension, sorted
// ignoring case; a name with both files is listed once, with its .db file.
QList<TDesktopTableFile> ListDesktopTables(const QString& folder);

// The table of a .db or .dbf file (by its extension, ignoring case): its
// header is read at once (a damaged one raises a message naming the file),
// its rows when the engine uses it.
std::shared_ptr<ISqlTableProvider> OpenDesktopTable(const QString& path);

// Every row of a desktop table file, typed as its fields, without the engine.
std::shared_ptr<TDataSet> ReadDesktopTable(const QString& path);

// The iconv name of a code page as a file gives it: a number ("1252",
// "437") or a name ("CP1252", "UTF-8"); empty text gives the process code page.
QString DesktopCodePage(const QString& given);

} // namespace vornal
