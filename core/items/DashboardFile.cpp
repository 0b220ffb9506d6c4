#include "DashboardFile.h"

#include "ComponentErrors.h"
#include "FileText.h"
#include "dsDfmUtils.h"

namespace vornal {

QStringList ReadDashboard(TDashboardBase& root, const QStringList& lines, TProjectReading mode)
{
    const TTextObject tree = ParseComponentText(lines);
    root.DropProject();
    if (mode == TProjectReading::Lenient) {
        TFormReader reader(false);
        reader.ReadRoot(root, tree);
        return reader.Errors();
    }
    try {
        TComponentTextReader(nullptr).ReadRoot(root, tree);
    } catch (const EParserError&) {
        throw;
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("Reading dfm error: ") + e.message());
    }
    return {};
}

QStringList ReadDashboardFile(TDashboardBase& root, const QString& fileName, TProjectReading mode)
{
    return ReadDashboard(root, ReadFileLines(fileName), mode);
}

TProjectOpenResult OpenDashboardFile(TDashboardBase& root, const QString& fileName, TProjectReading mode)
{
    QStringList errors = ReadDashboardFile(root, fileName, mode);
    TProjectOpenResult result = root.OpenProject();
    result.ReadErrors = errors;
    return result;
}

void WriteDashboardFile(const TDashboardBase& root, const QString& fileName)
{
    WriteFileLines(fileName, ComponentToStrings(root));
}

} // namespace vornal
