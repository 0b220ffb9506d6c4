/*
 * Builds the ADO connection string of an Excel or Access file from FileName and ReadOnly,
 * rebuilding it whenever either setter runs. Connect does not parse that string: it expands
 * FileName and picks the Excel or Access reader from the extension.
 */
#include "ConnectionMDBXLS.h"

namespace vornal {

QString MDBXLSConnectionString(const QString& fileName, bool readOnly)
{
    // For Excel files the mode is appended after text that already ends in ";", giving
    // ";;Mode=Read;". The ADO parser drops the empty entry this creates. The .mdb string never
    // carries the mode.
    const QString mode = readOnly ? QStringLiteral(";Mode=Read;") : QString();
    const QString lower = fileName.toLower();
    if (lower.endsWith(u".xls"))
        return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + fileName
            + QStringLiteral(";Extended Properties=\"Excel 8.0;HDR=Yes\";") + mode
            + QStringLiteral("Persist Security Info=true");
    if (lower.endsWith(u".xlsx"))
        return QStringLiteral("Provider=Microsoft.ACE.OLEDB.12.0;Data Source=") + fileName
            + QStringLiteral(";Extended Properties=\"Excel 12.0;HDR=Yes\";") + mode
            + QStringLiteral("Persist Security Info=true");
    if (lower.endsWith(u".mdb"))
        return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Password=\"\";Data Source=") + fileName
            + QStringLiteral(";Persist Security Info=True");
    // .accdb and any other extension give an empty string.
    return {};
}

const TClassInfo& TConnectionMDBXLS::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TConnectionMDBXLS>([](TPropertyBuilder<TConnectionMDBXLS>& p) {
        p.String("FileName", &TConnectionMDBXLS::FileName, &TConnectionMDBXLS::SetFileName);
        p.Boolean("ReadOnly", &TConnectionMDBXLS::ReadOnly, &TConnectionMDBXLS::SetReadOnly).NoDefault();
    });
    return info;
}

void TConnectionMDBXLS::SetFileName(const QString& fileName)
{
    fileName_ = fileName;
    Rebuild();
}

void TConnectionMDBXLS::SetReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
    Rebuild();
}

// Both setters call this, so for a known extension the string always reflects the latest FileName
// and ReadOnly.
void TConnectionMDBXLS::Rebuild()
{
    // Another extension leaves the string as it was.
    if (const QString text = MDBXLSConnectionString(fileName_, readOnly_); !text.isEmpty())
        SetPlainConnectionString(text);
}

// The fields are copied directly after the base copy, without Rebuild, so the connection string
// stays as the base Assign left it.
void TConnectionMDBXLS::Assign(const TPersistent* source)
{
    if (const auto* files = dynamic_cast<const TConnectionMDBXLS*>(source)) {
        TCustomConnectionADO::Assign(source);
        fileName_ = files->fileName_;
        readOnly_ = files->readOnly_;
        return;
    }
    TCustomConnectionADO::Assign(source);
}

void TConnectionMDBXLS::Connect()
{
    Disconnect();
    // The extension is checked on the expanded name, while the error message shows FileName as
    // typed.
    const QString fileName = ExpandMacros(fileName_);
    const QString lower = fileName.toLower();
    if (lower.endsWith(u".xls") || lower.endsWith(u".xlsx"))
        OpenFile(fileName, TAdoTarget::Excel, true);
    else if (lower.endsWith(u".mdb"))
        OpenFile(fileName, TAdoTarget::Access, true);
    else
        throw Exception(QStringLiteral("%1 is no Excel or Access file: its name must end in .xls, .xlsx or .mdb.")
                            .arg(fileName_.isEmpty() ? QStringLiteral("An empty file name") : fileName_));
}

} // namespace vornal
