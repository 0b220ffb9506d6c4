#pragma once
// The control properties that a form designer writes for a dashboard root or
// panel (alignment, anchors, colours, font, scroll bars, visibility, tab
// order, captions and the like). The root and panel classes of both programs
// accept them while reading, ignore their values and never write them, so
// that a file reads the same into the desktop and the web classes.
#include "ClassDescription.h"

#include <span>

namespace vornal {

struct TIgnoredProperty {
    const char* name;
    TTypeKind kind;
    const TEnumInfo* info = nullptr;        // Enumeration and Set
    TPersistent* (*object)() = nullptr;     // Object: its dotted properties are ignored too
};

// The accepted set of a root and a panel.
std::span<const TIgnoredProperty> IgnoredControlProperties();

// Declares each property as published, not stored, its value dropped.
template <class T>
void PublishIgnoredProperties(TPropertyBuilder<T>& p, std::span<const TIgnoredProperty> properties)
{
    auto zero = [](const T&) { return qint64(0); };
    auto drop = [](T&, qint64) {};
    for (const TIgnoredProperty& prop : properties) {
        switch (prop.kind) {
        case TTypeKind::Integer:
            p.Integer(prop.name, zero, drop).Stored(false);
            break;
        case TTypeKind::Boolean:
            p.Boolean(prop.name, [](const T&) { return false; }, [](T&, bool) {}).Stored(false);
            break;
        case TTypeKind::Enumeration:
            p.Enum(prop.name, *prop.info, zero, drop).Stored(false);
            break;
        case TTypeKind::Set:
            p.Set(prop.name, *prop.info, zero, drop).Stored(false);
            break;
        case TTypeKind::Color:
            p.Color(prop.name, zero, drop).Stored(false);
            break;
        case TTypeKind::String:
            p.String(prop.name, [](const T&) { return QString(); }, [](T&, const QString&) {}).Stored(false);
            break;
        case TTypeKind::Object: {
            auto object = prop.object;
            p.Object(prop.name, [object](const T&) { return object(); }).Stored(false);
            break;
        }
        default:
            break;
        }
    }
}

} // namespace vornal
