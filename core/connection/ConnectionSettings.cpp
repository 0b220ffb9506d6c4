/*
 * Compares two settings objects by walking the published properties of their shared class. Texts
 * that differ literally are compared again after deciphering both. Nested objects are compared by
 * string-list text, by collection items in order, or recursively by property.
 */
#include "ConnectionSettings.h"

#include "ClassDescription.h"
#include "Strings.h"
#include "dsSimpleEncode.h"

namespace vornal {

namespace {

// Equal strings match at once, and an empty text matches only another empty one, so no deciphering
// is tried for it.
bool SameSettingText(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    if (a.isEmpty() || b.isEmpty())
        return false;
    try {
        return DecryptString(a) == DecryptString(b);
    } catch (const Exception&) {
        return false; // at least one is no enciphered text: they differ
    }
}

bool SameSettingObjects(const TPersistent* a, const TPersistent* b)
{
    // Two nulls are equal; a null and an object are not.
    if (!a || !b)
        return a == b;
    if (&a->ClassInfo() != &b->ClassInfo())
        return false;
    // b has a's class, as checked above, so it can be cast the same way.
    if (auto* lines = dynamic_cast<const TStrings*>(a))
        return lines->Text() == static_cast<const TStrings*>(b)->Text();
    if (auto* items = dynamic_cast<const TCollection*>(a)) {
        auto* others = static_cast<const TCollection*>(b);
        if (items->Count() != others->Count())
            return false;
        for (int i = 0; i < items->Count(); ++i)
            if (!SameConnectionSettings(*items->Items(i), *others->Items(i)))
                return false;
        return true;
    }
    return SameConnectionSettings(*a, *b);
}

} // namespace

bool SameConnectionSettings(const TPersistent& a, const TPersistent& b)
{
    if (&a.ClassInfo() != &b.ClassInfo())
        return false;
    for (const auto& info : a.ClassInfo().properties) {
        const TPropInfo& p = *info;
        bool same = true;
        switch (p.kind) {
        case TTypeKind::Float: same = p.getFloat(a) == p.getFloat(b); break;
        case TTypeKind::String: same = SameSettingText(p.getString(a), p.getString(b)); break;
        case TTypeKind::StringList: same = p.getStringList(a) == p.getStringList(b); break;
        case TTypeKind::Binary: same = p.getBinary(a) == p.getBinary(b); break;
        case TTypeKind::Object:
            // Only a's value is tested, so a component reference is skipped whatever b holds.
            if (dynamic_cast<TComponent*>(p.getObject(a)))
                break; // references are no settings
            same = SameSettingObjects(p.getObject(a), p.getObject(b));
            break;
        // Remaining kinds compare by ordinal value.
        default: same = p.getOrd(a) == p.getOrd(b); break;
        }
        if (!same)
            return false;
    }
    return true;
}

} // namespace vornal
