#pragma once
// The name check of the variable and calculated-field dialogs.
#include <QString>

namespace vornal::desktop {

// Refuses with ShowErrorAndAbort: an empty name (EmptyMessage), a first
// character that is no letter A-Z or a-z, any character other than those
// letters, the digits and "_"; the messages begin with Subject.
void CheckIdentifierName(const QString& Name, const QString& EmptyMessage, const QString& Subject);
// Whether CheckIdentifierName lets Name pass.
bool IsIdentifierName(const QString& Name);

} // namespace vornal::desktop
