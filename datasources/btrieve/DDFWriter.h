// Writes a dictionary and the data files it describes through the engine,
// from a JSON description:
//   {"version": "dvSSQLv301" | "dvPSQLv7" | "dvPSQLv2000" (default),
//    "owner": owner name of FILE/FIELD/INDEX.DDF (default DDFOwnerName()),
//    "tables": [{"id": 1, "name": "Customer", "location": "DATA\\CUST.BTR",
//                "flags": 0, "recordLength": n (default: the end of the last field),
//                "createFile": true (false: only the dictionary names it),
//                "fields": [{"name": "ID", "type": 1, "size": 4,
//                            "offset": n (default: after the previous field and
//                                         its null byte when flags has 4),
//                            "dec": 0, "flags": 0, "extType": n (FIELDEXT.DDF),
//                            "id": n (default: the next free one)}],
//                "indexes": [{"name": "ByName" (a named index, optional),
//                             "segments": [{"field": "ID", "flags": 0},
//                                          {"fieldId": 9, "flags": 0}]}]}]}
// Indexes take the key numbers of their order; FIELDEXT.DDF is written when
// a field has "extType". Data files get one key per index whose segments
// lie on the fields' bytes (a TrueNull field's with its null byte, as plain
// bytes), typed by the field's dictionary type.
#pragma once

#include <QByteArray>
#include <QString>

namespace vornal {

// Raises Exception for a description it cannot read and EBTRVException for
// an engine status; files written before the error stay.
void WriteDDF(const QString& folder, const QByteArray& json);

} // namespace vornal
