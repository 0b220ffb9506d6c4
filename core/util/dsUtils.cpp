/*
 * Implements the general helpers. Version facts come from the build's own version, and only for
 * the product's programs. Number parsing takes either separator as the decimal one. Process start
 * and temporary files pass through to the process and folder helpers.
 */
#include "dsUtils.h"

#include "Exception.h"
#include "Format.h"
#include "Process.h"
#include "KnownFolders.h"

#include <QFileInfo>

namespace vornal {

namespace {

// Base names, without suffix, of the sibling programs that report the build's version.
const QStringList ProductPrograms = {"VornalDashboard", "VornalDashboardSrv", "VornalDashboardWeb", "VornalOlapCmd"};

// A file counts when its canonical path is this program, or when it sits in the program folder
// under a listed base name; a file that does not exist never counts.
bool isProductProgram(const QString& fileName)
{
    const QFileInfo info(fileName);
    if (!info.exists())
        return false;
    const QString path = info.canonicalFilePath();
    // The canonical path resolves links, so a link to this program matches too.
    if (path == ApplicationFilePath())
        return true;
    return QFileInfo(path).absolutePath() + u'/' == ApplicationFolder() && ProductPrograms.contains(info.completeBaseName());
}

} // namespace

bool TFileVersionInfo::ReadVersionInfo(const QString& FileName)
{
    // For any other file every field stays as it was, so a fresh object keeps its zeros and empty
    // strings.
    if (!isProductProgram(FileName))
        return false;
    // value() gives 0 for a missing segment, so a three-segment version gets Build 0.
    const QList<int> v = vornal::ProductVersion().segments();
    Major = quint16(v.value(0));
    Minor = quint16(v.value(1));
    Release = quint16(v.value(2));
    Build = quint16(v.value(3));
    const QFileInfo info(FileName);
    CompanyName = QStringLiteral("Vornal");
    ProductName = QStringLiteral("Vornal Dashboard");
    FileDescription = ProductName;
    InternalName = info.completeBaseName();
    OriginalFilename = info.fileName();
    LegalCopyright.clear();
    ProductVersion = QStringLiteral("%1.%2.%3.%4").arg(Major).arg(Minor).arg(Release).arg(Build);
    return true;
}

QString GetFileVersionString(const QString& FileName, int Parts)
{
    TFileVersionInfo info;
    info.ReadVersionInfo(FileName);
    const int numbers[4] = {info.Major, info.Minor, info.Release, info.Build};
    QStringList shown;
    // Parts is clamped, so 6 shows four numbers and -1 shows none.
    for (int i = 0; i < std::clamp(Parts, 0, 4); ++i)
        shown << QString::number(numbers[i]);
    return shown.join(u'.');
}

// Example with "," as decimal and "." as thousands: "1.234,5" keeps the last "," and drops the
// ".", giving "1234,5"; "1,234.5" keeps the "." and drops the ",", giving "1234.5".
double StrToFloatEx(const QString& Text, const FormatSettings& fs)
{
    // From the end, the first separator met is kept; every other separator
    // character that differs from it goes.
    QString text = Text;
    QChar kept;
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        const QChar c = text.at(i);
        if (c != fs.decimalSeparator && c != fs.thousandSeparator)
            continue;
        if (kept.isNull())
            kept = c;
        else if (c != kept)
            text.remove(i, 1);
    }
    double value = 0;
    // When the given settings reject the cleaned text, the invariant settings get a second try
    // before the error.
    if (TryStrToFloat(text, value, fs) || TryStrToFloat(text, value, FormatSettings::invariant()))
        return value;
    throw EConvertError(QStringLiteral("Invalid number %1.").arg(text));
}

int RunProcess(const QString& Program, bool Wait, const QStringList& Parameters, bool /*Show*/)
{
    return StartProcess(Program, Parameters, Wait);
}

QString GetTempDirectory()
{
    return SpecialFolderPath(SpecialFolder::Temp) + u'/';
}

QString MakeTempFileName(const QString& Folder, const QString& Prefix)
{
    const QString name = CreateTempFile(Folder, Prefix);
    if (name.isEmpty())
        throw Exception(QStringLiteral("Cannot create a temporary file in %1").arg(Folder));
    return name;
}

} // namespace vornal
