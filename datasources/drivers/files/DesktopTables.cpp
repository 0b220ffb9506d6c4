/*
 * Lists a folder's desktop table files, picks a reader by file extension, and holds the pieces
 * shared by every reader. ListDesktopTables keys files by lower-cased base name, so a .db and a
 * .dbf of one name become one entry. Each reader builds its rows with NewRows and hands them back
 * through Finished.
 */
#include "DesktopTables.h"

#include "CodePage.h"
#include "DesktopTableReaders.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>

namespace vornal {

QList<TDesktopTableFile> ListDesktopTables(const QString& folder)
{
    // QMap keeps its keys sorted, so values() comes out ordered by lower-case name.
    QMap<QString, TDesktopTableFile> byName; // lower-case name
    const QFileInfoList files =
        QDir(folder).entryInfoList({QStringLiteral("*.db"), QStringLiteral("*.dbf")}, QDir::Files | QDir::Readable);
    for (const QFileInfo& file : files) {
        const QString name = file.completeBaseName();
        const bool paradox = file.suffix().compare(QLatin1String("db"), Qt::CaseInsensitive) == 0;
        auto it = byName.find(name.toLower());
        if (it == byName.end())
            byName.insert(name.toLower(), {name, file.filePath()});
        else if (paradox)
            *it = {name, file.filePath()};
    }
    return byName.values();
}

std::shared_ptr<ISqlTableProvider> OpenDesktopTable(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"db")
        return std::make_shared<TParadoxReader>(path);
    if (suffix == u"dbf")
        return std::make_shared<TDBaseReader>(path);
    throw Exception(QStringLiteral("%1 is neither a Paradox (.db) nor a dBase (.dbf) table.").arg(path));
}

std::shared_ptr<TDataSet> ReadDesktopTable(const QString& path)
{
    return OpenDesktopTable(path)->DataSet();
}

QString DesktopCodePage(const QString& given)
{
    const QString text = given.trimmed();
    if (text.isEmpty())
        return ProcessCodePage();
    bool number = false;
    // "1252" parses as a number and becomes "CP1252"; "UTF-8" fails to parse and is kept as given.
    text.toInt(&number);
    return number ? QStringLiteral("CP") + text : text;
}

std::shared_ptr<TMemDataSet> TDesktopTableReader::NewRows() const
{
    auto rows = std::make_shared<TMemDataSet>();
    for (const TFieldDef& def : fields_)
        rows->FieldDefs().Add(def.Name, def.DataType, def.Size);
    rows->Open();
    return rows;
}

std::shared_ptr<TDataSet> TDesktopTableReader::Finished(const std::shared_ptr<TMemDataSet>& rows)
{
    // Rows come back read-only and on the first record, ready for the caller to walk.
    rows->SetReadOnly(true);
    rows->First();
    return rows;
}

} // namespace vornal
