// VornalFileReaderCmd xls FILE | mdb FILE [TABLE]: reads an Excel (.xls) or
// Access (.mdb) file for the programs, which start it from their folder so
// that a file that crashes or loops its library ends this process only.
// Writes the reader stream on standard output: an .xls file's sheets and
// cells, an .mdb file's tables or, given TABLE, that table and its rows.
// Exit 0; 1 after an Error record; 2 for a wrong call; 3 out of memory.
#include "AccessReader.h"
#include "Exception.h"
#include "XlsReader.h"

#include <QFile>

#include <cstdio>
#include <new>

using namespace vornal;

int main(int argc, char** argv)
{
    const QString kind = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (!(argc == 3 && kind == u"xls") && !((argc == 3 || argc == 4) && kind == u"mdb")) {
        std::fputs("Usage: VornalFileReaderCmd xls FILE | mdb FILE [TABLE]\n", stderr);
        return 2;
    }
    const QString fileName = QFile::decodeName(argv[2]);
    QFile output;
    if (!output.open(stdout, QIODevice::WriteOnly))
        return 2;
    TReaderStreamWriter out(&output);
    try {
        if (kind == u"xls") {
            ReadXlsFile(fileName, out);
        } else {
            TAccessDatabase database(fileName);
            const QString wanted = argc == 4 ? QString::fromUtf8(argv[3]) : QString();
            bool found = wanted.isEmpty();
            for (const TAccessDatabase::Table& table : database.Tables()) {
                if (wanted.isEmpty()) {
                    out.Table(table.name, table.fields);
                } else if (table.name == wanted) {
                    database.WriteRows(table, out);
                    found = true;
                    break;
                }
            }
            if (!found)
                throw Exception(QStringLiteral("Table %1 of %2 cannot be read.").arg(wanted, fileName));
        }
        out.End();
        return 0;
    } catch (const Exception& e) {
        out.Error(e.message());
        return 1;
    } catch (const std::bad_alloc&) {
        return 3;
    }
}
