/*
 * Reads dashboard text into a root component and writes it back out. Both read entry points parse
 * the text into a tree and hand it to ReadDashboardTree. That function first drops the root's
 * current project, then either reads leniently, collecting errors, or strictly, throwing on the
 * first error. OpenDashboardFile reads the file, opens the project and returns the read errors
 * alongside the open result.
 */
#include "DashboardFile.h"

#include "ComponentErrors.h"
#include "DashboardServerSettings.h"
#include "ComponentTextWriter.h"
#include "FileText.h"
#include "dsDfmUtils.h"

#include <QFileInfo>

namespace vornal {
namespace {

QStringList ReadDashboardTree(TDashboardBase& root, const TTextObject& tree, TProjectReading mode)
{
    // The project is dropped before either reader runs, so the tree is read into a root whose
    // previous project is gone.
    root.DropProject();
    if (mode == TProjectReading::Lenient) {
        TFormReader reader(false);
        reader.ReadRoot(root, tree);
        // Lenient reading reports problems as a list instead of stopping.
        return reader.Errors();
    }
    try {
        TComponentTextReader(nullptr).ReadRoot(root, tree);
    } catch (const EParserError&) {
        // Parser errors pass through unchanged; other exceptions get the prefix below.
        throw;
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("Reading dfm error: ") + e.message());
    }
    // Strict reading throws on every error, so a strict read that returns always returns an empty
    // list.
    return {};
}

} // namespace

QStringList ReadDashboard(TDashboardBase& root, const QStringList& lines, TProjectReading mode)
{
    return ReadDashboardTree(root, ParseComponentText(lines).Root(), mode);
}

QStringList ReadDashboardFile(TDashboardBase& root, const QString& fileName, TProjectReading mode)
{
    // The cast comes before the multiply, so the product does not overflow int: a setting of 20
    // gives 20971520 bytes.
    const qint64 limit = qint64(GetMaxProjectFileMB()) * 1024 * 1024;
    // A file of exactly the limit is still read.
    if (QFileInfo(fileName).size() > limit)
        throw Exception(QStringLiteral("The file is larger than %1 MB (setting MaxProjectFileMB)")
                            .arg(GetMaxProjectFileMB()));
    // Parsed from the file's text as it is: no split into lines and join again.
    return ReadDashboardTree(root, ParseComponentText(ReadFileText(fileName)).Root(), mode);
}

TProjectOpenResult OpenDashboardFile(TDashboardBase& root, const QString& fileName, TProjectReading mode)
{
    QStringList errors = ReadDashboardFile(root, fileName, mode);
    // The project is opened even when a lenient read reported errors.
    TProjectOpenResult result = root.OpenProject();
    result.ReadErrors = errors;
    return result;
}

void WriteDashboardFile(const TDashboardBase& root, const QString& fileName)
{
    WriteComponentFile(fileName, root);
}

} // namespace vornal
