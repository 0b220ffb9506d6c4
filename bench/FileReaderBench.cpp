// What reading Excel (.xls) and Access (.mdb) files in the reader program
// costs: the driver's reading through VornalFileReaderCmd into the engine's
// tables, against the same libraries read bare in this process, in the same
// run. An .xls workbook of 20,000 rows x 5 columns (numbers, texts, dates)
// written by xlwt, and the Access fixture testV2000.mdb (four tables). Prints
// each file's first read in a fresh process ("first open ratio", what a user
// waits for) and its best warm round ("ratio"), as bare time / our time.
#include "BenchTiming.h"
#include "FileReaderProcess.h"

#include <QProcess>
#include <QTemporaryDir>

#include <freexl.h>
#include <mdbtools.h>

#include <cstdio>
#include <cstring>

using namespace vornal;

namespace {

constexpr int kRows = 20000;
constexpr int kColumns = 5;

bool WriteWorkbook(const QString& path)
{
    const QString script = QStringLiteral(
        "import datetime, sys, xlwt\n"
        "book = xlwt.Workbook(encoding='utf-8')\n"
        "sheet = book.add_sheet('Data')\n"
        "day = xlwt.easyxf(num_format_str='yyyy-mm-dd')\n"
        "for c, name in enumerate(['Id', 'Customer', 'Amount', 'Day', 'Note']):\n"
        "    sheet.write(0, c, name)\n"
        "for r in range(1, %1):\n"
        "    sheet.write(r, 0, r)\n"
        "    sheet.write(r, 1, 'customer %d' % (r % 100))\n"
        "    sheet.write(r, 2, r * 0.25)\n"
        "    sheet.write(r, 3, datetime.date(2024, 1, 1) + datetime.timedelta(days=r % 365), day)\n"
        "    sheet.write(r, 4, 'note of row %d' % r)\n"
        "book.save(sys.argv[1])\n").arg(kRows + 1);
    return QProcess::execute(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path}) == 0;
}

// Every cell read by freexl in this process; the cells that hold a value.
long long BareXls(const QString& path)
{
    const void* handle = nullptr;
    if (freexl_open(path.toUtf8().constData(), &handle) != FREEXL_OK)
        return -1;
    long long values = 0;
    unsigned int sheets = 0;
    freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets);
    for (unsigned short s = 0; s < sheets; ++s) {
        unsigned int rows = 0;
        unsigned short columns = 0;
        freexl_select_active_worksheet(handle, s);
        freexl_worksheet_dimensions(handle, &rows, &columns);
        for (unsigned int r = 0; r < rows; ++r)
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue cell;
                if (freexl_get_cell_value(handle, r, c, &cell) == FREEXL_OK && cell.type != FREEXL_CELL_NULL)
                    ++values;
            }
    }
    freexl_close(handle);
    return values;
}

// The driver's reading: the sheets through the reader, made tables.
long long ReaderXls(const QString& path)
{
    long long values = 0;
    for (const auto& sheet : ReadXlsFileApart(path)) {
        TExcelSheetProvider provider(sheet, true);
        values += (provider.DataSet()->RecordCount() + 1) * long(provider.Fields().size());
    }
    return values;
}

// Every row of every user table read by libmdb in this process; the rows.
long long BareMdb(const QString& path)
{
    MdbHandle* mdb = mdb_open(path.toUtf8().constData(), MDB_NOFLAGS);
    if (!mdb || !mdb_read_catalog(mdb, MDB_TABLE))
        return -1;
    long long rows = 0;
    for (guint i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type != MDB_TABLE || mdb_is_system_table(entry) || !std::strncmp(entry->object_name, "MSys", 4))
            continue;
        MdbTableDef* def = mdb_read_table(entry);
        if (!def)
            continue;
        mdb_read_columns(def);
        std::vector<std::vector<char>> buffers(def->num_cols, std::vector<char>(65536));
        std::vector<int> lengths(def->num_cols);
        for (guint c = 0; c < def->num_cols; ++c)
            mdb_bind_column(def, int(c) + 1, buffers[c].data(), &lengths[c]);
        mdb_rewind_table(def);
        while (mdb_fetch_row(def))
            ++rows;
        mdb_free_tabledef(def);
    }
    mdb_close(mdb);
    return rows;
}

// The driver's reading: the tables, then every table's rows.
long long ReaderMdb(const QString& path)
{
    const auto file = std::make_shared<TAccessFile>(path);
    long long rows = 0;
    for (const TAccessFile::Table& table : file->Tables())
        rows += file->Rows(table)->RecordCount();
    return rows;
}

template <typename Bare, typename Ours>
bool Measure(const char* what, const QString& path, Bare bare, Ours ours)
{
    const long long bareCount = bare(path);
    const long long ourCount = ours(path);
    if (bareCount <= 0 || bareCount != ourCount) {
        std::fprintf(stderr, "%s: bare read %lld, ours %lld\n", what, bareCount, ourCount);
        return false;
    }
    const bench::AnchorAndOurs first = bench::FirstInFreshProcess([&] { bare(path); }, [&] { ours(path); });
    const bench::AnchorAndOurs warm = bench::FastestInTurn(5, [&] { bare(path); }, [&] { ours(path); });
    std::printf("%s: first read bare %.4f s, through the reader %.4f s; best round bare %.4f s, through the reader "
                "%.4f s\n",
                what, first.anchor, first.ours, warm.anchor, warm.ours);
    std::printf("%s first open ratio: %.2f\n", what, first.anchor / first.ours);
    std::printf("%s ratio: %.2f\n", what, warm.anchor / warm.ours);
    return true;
}

} // namespace

int main()
{
    qputenv("VORNAL_FILE_READER", VORNAL_FILE_READER_PATH);
    QTemporaryDir dir;
    const QString xls = dir.filePath(QStringLiteral("data.xls"));
    if (!WriteWorkbook(xls)) {
        std::fprintf(stderr, "the workbook cannot be written (python3-xlwt)\n");
        return 1;
    }
    const QString mdb = QStringLiteral(VORNAL_SOURCE_DIR "/datasources/drivers/tests/data/access/testV2000.mdb");
    return Measure("xls", xls, BareXls, ReaderXls) && Measure("mdb", mdb, BareMdb, ReaderMdb) ? 0 : 1;
}
