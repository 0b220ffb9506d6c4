// Reads arbitrary bytes as a text data file, delimited, CSV or fixed width
// (chosen by the first byte), with a column of every kind; only the data
// set's own exceptions may come out.
#include "dsTxtDataset.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace vornal;
    if (size < 1)
        return 0;
    static QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("table.txt"));
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        out.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1));
    }
    const std::uint8_t mode = data[0];
    TdsTxtDataset ds;
    ds.SetFileName(file);
    ds.SetReadOnly(true);
    ds.SetFileType(mode % 3 == 2 ? tftFixed : tftDelimiter);
    ds.SetDelimiter(mode & 4 ? u',' : u';');
    ds.SetCsvFormat(mode % 3 == 1);
    TTxtFileOptions options;
    if (mode & 8)
        options.Include(tfoHeader);
    if (mode & 16)
        options.Include(tfoTrimStrFields);
    ds.SetOptions(options);
    ds.SetDecimalSeparator(u'.');
    ds.SetThousandSeparator(u',');
    ds.SetDateFormat(QStringLiteral("yyyy-mm-dd"));
    ds.SetTimeFormat(QStringLiteral("hh:nn"));
    TTxtFields& fields = ds.TxtFields();
    fields.Add("ID", tdtInteger, 4);
    fields.Add("Name", tdtString, 12);
    fields.Add("Price", tdtFloat, 8);
    fields.Add("Born", tdtDate, 10);
    fields.Add("At", tdtTime, 5);
    fields.Add("Active", tdtBool, 1);
    fields.Add("Cost", tdtCurrency, 8);
    try {
        ds.Open();
        for (ds.First(); !ds.Eof(); ds.Next())
            for (int i = 0; i < ds.FieldCount(); ++i)
                ds.Fields()[i]->AsString();
    } catch (const Exception&) {
    }
    return 0;
}
