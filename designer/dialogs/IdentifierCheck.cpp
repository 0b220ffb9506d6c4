#include "IdentifierCheck.h"

#include "dsMsgBox.h"

namespace vornal::desktop {

namespace {

bool IsIdentifierLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

} // namespace

void CheckIdentifierName(const QString& Name, const QString& EmptyMessage)
{
    if (Name.isEmpty())
        ShowErrorAndAbort(EmptyMessage);
    if (!IsIdentifierLetter(Name[0]))
        ShowErrorAndAbort(QStringLiteral("Enter field must start with a valid character."));
    for (QChar c : Name)
        if (!IsIdentifierLetter(c) && !(c >= u'0' && c <= u'9') && c != u'_')
            ShowErrorAndAbort(QStringLiteral("Field name must include only valid characters."));
}

} // namespace vornal::desktop
