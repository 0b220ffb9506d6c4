// Reads arbitrary bytes as a desktop table through the shipped readers (pxlib
// and shapelib behind them), whole and, where a reader scans, by a scan: the
// first byte chooses a Paradox table (0), a dBase table (1), or a Paradox
// table and its blob file separated by four bytes 0x1e (2). Only the readers'
// own exceptions may come out.
#include "DesktopTables.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

void Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace vornal;
    static QTemporaryDir dir;
    if (size < 1 || !dir.isValid())
        return 0;
    const std::uint8_t mode = data[0] % 3;
    QByteArray table(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QString path = dir.filePath(mode == 1 ? QStringLiteral("t.dbf") : QStringLiteral("t.db"));
    QFile::remove(dir.filePath(QStringLiteral("t.mb")));
    if (mode == 2) {
        const qsizetype split = table.indexOf(QByteArray(4, '\x1e'));
        if (split >= 0) {
            Write(dir.filePath(QStringLiteral("t.mb")), table.mid(split + 4));
            table.truncate(split);
        }
    }
    Write(path, table);
    try {
        const std::shared_ptr<ISqlTableProvider> table = OpenDesktopTable(path);
        table->DataSet();
        if (ISqlTableScanner* scanner = table->Scanner()) {
            const std::unique_ptr<ISqlTableScan> scan = scanner->Open();
            const int columns = int(table->Fields().size());
            TScanValue value;
            while (scan->Next())
                for (int c = 0; c < columns; ++c)
                    scan->Column(c, value);
        }
    } catch (const Exception&) {
    }
    return 0;
}
