/*
 * Implements class-description lookups, the root class description, the Assign/AssignTo pair and
 * the kept unread text. The unread store is allocated only when text is first added.
 */
#include "Persistent.h"

#include "Exception.h"
#include "NameCompare.h"
#include "PropertyInfo.h"

namespace vornal {

bool TClassInfo::InheritsFrom(const TClassInfo& other) const
{
    // Starts at the class itself, so every class inherits from itself; classes match by address,
    // not by name.
    for (const TClassInfo* c = this; c; c = c->parent)
        if (c == &other)
            return true;
    return false;
}

const TPropInfo* TClassInfo::FindProperty(QStringView name) const
{
    // First case-insensitive match in streaming order wins, so an ancestor's property hides a
    // later one of the same name.
    for (const auto& p : properties)
        if (SameName(name, p->name))
            return p.get();
    return nullptr;
}

const TClassInfo& TPersistent::StaticClassInfo()
{
    static const TClassInfo info = [] {
        TClassInfo i;
        i.name = QString::fromLatin1(StaticClassName);
        return i;
    }();
    return info;
}

TPersistent::TPersistent() = default;
TPersistent::~TPersistent() = default;

void TPersistent::Assign(const TPersistent* source)
{
    if (!source)
        throw AssignError(nullptr, this);
    // The source copies itself into this object; the base AssignTo always raises, so copying needs
    // an override of Assign on the destination or of AssignTo on the source.
    source->AssignTo(this);
}

void TPersistent::AssignTo(TPersistent* dest) const
{
    throw AssignError(this, dest);
}

EConvertError TPersistent::AssignError(const TPersistent* source, const TPersistent* dest)
{
    return EConvertError(QStringLiteral("Cannot assign a %1 to a %2")
                             .arg(source ? source->ClassName() : QStringLiteral("nil"), dest->ClassName()));
}

const std::vector<TPersistent::TUnreadText>& TPersistent::UnreadProperties() const
{
    static const std::vector<TUnreadText> none;
    // A shared empty vector gives callers a reference without allocating the store.
    return unread_ ? unread_->properties : none;
}

const std::vector<TPersistent::TUnreadText>& TPersistent::UnreadChildren() const
{
    static const std::vector<TUnreadText> none;
    return unread_ ? unread_->children : none;
}

void TPersistent::AddUnreadProperty(const QString& path, const QStringList& lines)
{
    // Allocated on the first addition and freed again by ClearUnread.
    if (!unread_)
        unread_ = std::make_unique<Unread>();
    unread_->properties.push_back({path, lines});
}

void TPersistent::AddUnreadChild(const QString& name, const QStringList& lines)
{
    if (!unread_)
        unread_ = std::make_unique<Unread>();
    unread_->children.push_back({name, lines});
}

void TPersistent::ClearUnread()
{
    unread_.reset();
}

} // namespace vornal
