/*
 * Checks names against ASCII letters, digits and underscore, with a letter first. It does this
 * either quietly or by showing an error for the first rule broken.
 */
#include "IdentifierCheck.h"

#include "dsMsgBox.h"

#include <algorithm>

namespace vornal::desktop {

namespace {

bool IsIdentifierLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool IsIdentifierChar(QChar c)
{
    return IsIdentifierLetter(c) || (c >= u'0' && c <= u'9') || c == u'_';
}

} // namespace

bool IsIdentifierName(const QString& Name)
{
    // "a1_" passes, while "1a", "_a" and "é" fail.
    return !Name.isEmpty() && IsIdentifierLetter(Name[0]) && std::all_of(Name.begin(), Name.end(), IsIdentifierChar);
}

void CheckIdentifierName(const QString& Name, const QString& EmptyMessage, const QString& Subject)
{
    // The rules are tried in order, so "" gives EmptyMessage and "1 a" gives the letter message.
    if (Name.isEmpty())
        ShowErrorAndAbort(EmptyMessage);
    if (!IsIdentifierLetter(Name[0]))
        ShowErrorAndAbort(Subject + QStringLiteral(" must start with a letter."));
    for (QChar c : Name)
        if (!IsIdentifierChar(c))
            ShowErrorAndAbort(Subject + QStringLiteral(" must include only valid characters."));
}

} // namespace vornal::desktop
