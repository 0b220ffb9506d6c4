/*
 * Converts components to and from their line-based text form. Reading goes through
 * TComponentTextReader, either with no error hook or with TFormReader's hook, which may show each
 * error and always reports it as handled.
 */
#include "dsDfmUtils.h"

#include "ComponentTextWriter.h"
#include "dsMsgBox.h"

namespace vornal {

QStringList ComponentToStrings(const TComponent& component)
{
    return WriteComponentText(component);
}

void StringsToComponent(TComponent& component, const QStringList& lines)
{
    TComponentTextReader(nullptr).ReadRoot(component, lines);
}

QStringList ReadRootFromStrings(TComponent& root, const QStringList& lines, bool ShowErrors)
{
    TFormReader reader(ShowErrors);
    reader.ReadRoot(root, lines);
    return reader.Errors();
}

TFormReader::TFormReader(bool ShowErrors)
    : TComponentTextReader([ShowErrors](const QString& message) {
          if (ShowErrors)
              ShowError(message);
          // Returning true tells the reader the error is handled, so reading goes on past it.
          return true;
      })
{
}

} // namespace vornal
