// The data dictionary of a Btrieve database folder: the layouts and keys of
// FILE.DDF, FIELD.DDF, INDEX.DDF and FIELDEXT.DDF, the owner name they open
// with, where the dictionary and the files it names lie, the dictionary's
// type codes, and the reading of a table's structure from it.
#pragma once

#include "BTRVDatabase.h"
#include "BTRVFields.h"
#include "BTRVTable.h"

#include <QString>

#include <optional>
#include <vector>

namespace vornal {

// Dictionary type codes beyond the field types.
constexpr int kDDFNamedIndex = 255;
constexpr int kDDFSkipped = 227;
// Xe$Flags bits.
constexpr int kDDFTrueNull = 0x0004;
constexpr int kDDFBinaryBlob = 0x1000;

struct TDDFColumn {
    const char* name;
    TBTRVDataType type; // btSmallInt, btByte or btString
    int size;
};
struct TDDFKeySegment {
    int column;
    TBTIIndexFlags flags;
};
// A dictionary file: its fields from offset 0 and its keys.
struct TDDFLayout {
    QString fileName;
    std::vector<TDDFColumn> columns;
    std::vector<std::vector<TDDFKeySegment>> keys;

    int Offset(int column) const;
    // The column of a name; raises for a name the layout lacks.
    int Column(const char* name) const;
    int RecordLength() const { return Offset(int(columns.size())); }
};
const TDDFLayout& DDFLayout(TDDFFile file, TDDFVersion version);

// The owner name of FILE.DDF, FIELD.DDF and INDEX.DDF: VORNAL_DDF_OWNER, else
// "DDFOwner" in [Settings] of the shared settings file, else the built-in name.
// It never goes into a message or a log.
QString DDFOwnerName();

// The field list of a dictionary file's table.
void DescribeDDFFile(TDDFFile file, TDDFVersion version, TBTRVFields& fields);

// "\" read as "/".
QString BtrvSlashes(const QString& path);
// A location used as it is: it begins with "/" (so also "\\") or holds ":".
bool IsAbsoluteLocation(const QString& location);
// The location of a file a dictionary or a TableName names, in folder.
QString LocationInFolder(const QString& folder, const QString& location);
// The path of the file in folder whose name equals name ignoring letter case;
// empty when there is none.
QString FindFileIgnoringCase(const QString& folder, const QString& name);

// The field type of a dictionary type code and size; an unknown code raises
// EBTRVException with the "Unknown data type." block.
TBTRVDataType BtrvTypeOfDDF(int code, int size, int flags, TZStringOptions options, const QString& fieldName);
// The field size of a dictionary size.
int BtrvSizeOfDDF(TBTRVDataType type, int size, TZStringOptions options);

// The FILE.DDF record of a table name (letter case ignored); none when the
// dictionary has no such table.
struct TDDFFileEntry {
    int id;
    QString location; // Xf$Loc in the database's folder
};
std::optional<TDDFFileEntry> FindDDFFileEntry(TBTRVDatabase& database, const QString& tableName);

// Reads the table's location, fields and indexes from the open dictionary
// tables of the database.
void ReadDDFStructure(TBTRVDatabase& database, TBTRVTable& table);

} // namespace vornal
