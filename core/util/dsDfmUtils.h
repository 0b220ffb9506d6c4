#pragma once
// Conversions between components and their text form (project files and the
// users file).
#include "ComponentTextReader.h"

#include <QStringList>

namespace vornal {

class TComponent;

// The component and its children in the text form, one line per entry.
QStringList ComponentToStrings(const TComponent& component);

// Reads the lines into the existing component; the first reading error is
// raised (EReadError, EClassNotFound), text outside the grammar raises
// EParserError "<message> on line <n>".
void StringsToComponent(TComponent& component, const QStringList& lines);

// The desktop's reader: every reading error is passed over (and shown with
// ShowError when ShowErrors is set), the faulty value or block skipped and kept
// on the object being read so that saving writes it back. Returns the errors.
// Text outside the grammar still raises EParserError.
QStringList ReadRootFromStrings(TComponent& root, const QStringList& lines, bool ShowErrors);

// The component reader whose error hook reports each error as handled.
class TFormReader : public TComponentTextReader {
public:
    explicit TFormReader(bool ShowErrors);
};

} // namespace vornal
