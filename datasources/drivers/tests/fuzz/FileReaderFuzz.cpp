// Reads arbitrary bytes as an Excel workbook (.xls) when they begin as a
// compound file does, else as an Access file (.mdb), through the reader
// program as the driver does: the sheets as tables, or the tables and every
// table's rows. The reader may crash, loop or run out of its bounds; only
// the readers' messages may come out here.
#include "FileReaderProcess.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace std::chrono_literals;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace vornal;
    static QTemporaryDir dir;
    const bool workbook = size >= 8 && std::memcmp(data, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) == 0;
    const QString fileName = dir.filePath(workbook ? QStringLiteral("fuzz.xls") : QStringLiteral("fuzz.mdb"));
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.close();
    // A reader that loops ends well within the fuzzer's time for one input.
    const StopFlag flag = std::make_shared<StopState>();
    const ScopedStopFlag scoped(flag);
    const TimedWork limit(flag, 2s);
    try {
        if (workbook) {
            for (const auto& sheet : ReadXlsFileApart(fileName))
                if (sheet->cells.size() < 1'000'000)
                    TExcelSheetProvider(sheet, true).DataSet();
        } else {
            const auto access = std::make_shared<TAccessFile>(fileName);
            for (const TAccessFile::Table& table : access->Tables())
                access->Rows(table);
        }
    } catch (const Exception&) {
    }
    return 0;
}
