// Reads arbitrary bytes as an XML file the way the import wizard does (the
// tree, then the columns of a record node taken from it) and loads it as a
// table of the XML driver with attributes and nested elements as fields;
// only the reader's and the conversions' own errors may come out.
#include "ConnectionXML.h"
#include "DataSet.h"
#include "dsXmlTree.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace vornal;
    static QTemporaryDir dir;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        QFile out(dir.filePath(QStringLiteral("table.xml")));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        out.write(bytes);
    }
    // The record node: the first child of the first top-level node, as a
    // user would most often pick it.
    QString record = QStringLiteral("/r/n");
    QList<TXmlColumn> columns;
    try {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        TXmlTree tree;
        tree.Load(buffer, QStringLiteral("table.xml"));
        for (int node = 1; node < tree.Count(); ++node)
            if (tree.Item(node).Parent > 0) {
                record = tree.Path(node);
                break;
            }
        buffer.seek(0);
        XmlRecordColumns(buffer, QStringLiteral("table.xml"), record, true, true, columns);
    } catch (const EXmlError&) {
    }

    TConnectionXML driver;
    driver.Database = dir.path();
    TXmlTable& table = *driver.Tables()->Add();
    table.FileName = QStringLiteral("table.xml");
    table.RecordNode = record;
    table.Root = record.left(record.lastIndexOf(u'/'));
    table.AttributesAsFields = true;
    table.ExpandNodeAsFields = true;
    table.DateFormat = QStringLiteral("yyyy-mm-dd");
    for (const TXmlColumn& column : columns)
        table.Fields()->Add(column.Name, TTxtDataType(table.Fields()->Count() % 7), column.Size);
    table.Fields()->Add(QStringLiteral("n"), tdtFloat, 10);
    table.Fields()->Add(QStringLiteral("t"), tdtTime, 8);
    try {
        std::unique_ptr<TDataSet> rows = driver.CreateTableDataSet(QStringLiteral("table"));
        for (rows->First(); !rows->Eof(); rows->Next())
            for (const auto& field : rows->Fields())
                field->AsString();
    } catch (const Exception&) {
    }
    return 0;
}
