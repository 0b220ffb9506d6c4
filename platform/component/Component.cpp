/*
 * Builds an ownership tree of components, with lookup of names ignoring case and notifications
 * when a component goes. An owner keeps its components in a vector plus a multimap keyed by a
 * case-folded name hash. Renames are checked against siblings before that index is updated.
 * FreeNotification links two components both ways, so destroying either sends opRemove to the
 * other. Notification passes removals down through the owned components, and an owner's destructor
 * deletes its components last first.
 */
#include "Component.h"

#include "ClassDescription.h"
#include "ComponentErrors.h"

#include <algorithm>

namespace vornal {

const TClassInfo& TComponent::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TComponent>([](TPropertyBuilder<TComponent>& p) {
        p.Integer("Tag", &TComponent::Tag, &TComponent::SetTag).Default(0);
    });
    return info;
}

namespace {

// Equal for names that compare equal ignoring case.
size_t FoldedNameHash(QStringView name)
{
    // 64-bit FNV-1a. ASCII capitals are lowered with a single bit and other characters are
    // case-folded, so "Button1" and "BUTTON1" hash alike. Unequal names sharing a hash are told
    // apart by the comparison in FindComponent.
    size_t hash = 14695981039346656037ull;
    for (const QChar c : name) {
        char16_t folded = c.unicode();
        if (folded >= 0x80)
            folded = c.toCaseFolded().unicode();
        else if (folded >= u'A' && folded <= u'Z')
            folded |= 0x20;
        hash = (hash ^ folded) * 1099511628211ull;
    }
    return hash;
}

} // namespace

bool IsValidIdent(QStringView name)
{
    if (name.isEmpty())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        char16_t c = name[i].unicode();
        bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        bool digit = c >= '0' && c <= '9';
        // The first character must be a letter or underscore, and later ones may also be digits:
        // "_a1" passes, while "1a" and any non-ASCII name fail.
        if (!(letter || (i > 0 && digit)))
            return false;
    }
    return true;
}

TComponent::TComponent(TComponent* owner)
{
    if (owner)
        owner->InsertComponent(this);
}

TComponent::~TComponent()
{
    state_ |= csDestroying;
    while (!freeNotifies_.empty()) {
        // The link is popped before the call, so RemoveFreeNotification and anything the other
        // side does cannot find it again.
        TComponent* other = freeNotifies_.back();
        freeNotifies_.pop_back();
        other->RemoveFreeNotification(this);
        other->Notification(this, TOperation::opRemove);
    }
    // DestroyComponents clears each child's owner_ before deleting it, so the children do not call
    // back into this half-destroyed owner.
    DestroyComponents();
    if (owner_)
        owner_->RemoveComponent(this);
}

void TComponent::SetName(const QString& name)
{
    if (name == name_)
        return;
    // An empty name is allowed and is never put in the name index.
    if (!name.isEmpty() && !IsValidIdent(name))
        throw EComponentError(QStringLiteral("'%1' is not a valid component name").arg(name));
    if (owner_)
        owner_->ValidateRename(this, name_, name);
    else
        ValidateRename(nullptr, name_, name);
    // The hash is taken from name_, so the entry must be removed before name_ changes.
    if (owner_)
        owner_->UnindexName(this);
    name_ = name;
    if (owner_)
        owner_->IndexName(this);
}

void TComponent::ValidateRename(TComponent* component, const QString& currentName, const QString& newName)
{
    // A change of case only, such as "btn" to "Btn", is skipped, because the lookup would find the
    // component itself.
    if (component && !newName.isEmpty() && currentName.compare(newName, Qt::CaseInsensitive) != 0) {
        TComponent* other = FindComponent(newName);
        if (other && other != component)
            throw EComponentError(QStringLiteral("A component named %1 already exists").arg(newName));
    }
}

TComponent* TComponent::Components(int index) const
{
    if (index < 0 || index >= ComponentCount())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return components_[size_t(index)];
}

int TComponent::ComponentIndex() const
{
    if (!owner_)
        return -1;
    auto it = std::find(owner_->components_.begin(), owner_->components_.end(), this);
    return int(it - owner_->components_.begin());
}

TComponent* TComponent::FindComponent(QStringView name) const
{
    if (name.isEmpty())
        return nullptr;
    // The hash narrows the search to candidates, and a full comparison ignoring case picks the
    // match.
    const auto [first, last] = byName_.equal_range(FoldedNameHash(name));
    for (auto it = first; it != last; ++it)
        if (name.compare(it->second->name_, Qt::CaseInsensitive) == 0)
            return it->second;
    return nullptr;
}

void TComponent::IndexName(TComponent* component)
{
    if (!component->name_.isEmpty())
        byName_.emplace(FoldedNameHash(component->name_), component);
}

void TComponent::UnindexName(TComponent* component)
{
    const auto [first, last] = byName_.equal_range(FoldedNameHash(component->name_));
    for (auto it = first; it != last; ++it)
        if (it->second == component) {
            byName_.erase(it);
            return;
        }
}

void TComponent::InsertComponent(TComponent* component)
{
    // A component moving between owners is first detached from the old one.
    if (component->owner_)
        component->owner_->RemoveComponent(component);
    ValidateRename(component, QString(), component->name_);
    components_.push_back(component);
    IndexName(component);
    component->owner_ = this;
    Notification(component, TOperation::opInsert);
}

void TComponent::RemoveComponent(TComponent* component)
{
    auto it = std::find(components_.begin(), components_.end(), component);
    if (it == components_.end())
        return;
    if (!(state_ & csDestroying))
        Notification(component, TOperation::opRemove);
    // The search is repeated, because Notification may already have changed components_.
    it = std::find(components_.begin(), components_.end(), component);
    if (it != components_.end()) {
        components_.erase(it);
        UnindexName(component);
    }
    component->owner_ = nullptr;
}

void TComponent::DestroyComponents()
{
    state_ |= csDestroying;
    while (!components_.empty()) {
        TComponent* last = components_.back();
        // Popping before the delete, and clearing owner_, stop the child's destructor from calling
        // RemoveComponent on this owner.
        components_.pop_back();
        UnindexName(last);
        last->owner_ = nullptr;
        delete last;
    }
}

void TComponent::SetComponentState(TComponentStateFlag flag, bool on)
{
    state_.setFlag(flag, on);
}

void TComponent::FreeNotification(TComponent* component)
{
    if (!component || component == this)
        return;
    // Both lists are checked for the other side, so calling this again adds no duplicate links.
    if (std::find(freeNotifies_.begin(), freeNotifies_.end(), component) == freeNotifies_.end())
        freeNotifies_.push_back(component);
    if (std::find(component->freeNotifies_.begin(), component->freeNotifies_.end(), this) ==
        component->freeNotifies_.end())
        component->freeNotifies_.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* component)
{
    std::erase(freeNotifies_, component);
    if (component)
        std::erase(component->freeNotifies_, this);
}

void TComponent::Notification(TComponent* component, TOperation operation)
{
    // Only removals go on to the owned components: nothing below an owner
    // reacts to an insert, and passing inserts on makes loading quadratic.
    if (operation != TOperation::opRemove)
        return;
    if (component)
        RemoveFreeNotification(component);
    // While the owner is destroyed its components all go: telling them is moot.
    if (state_ & csDestroying)
        return;
    // Last first, re-checking the bound: a component may free others while it is told.
    for (size_t i = components_.size(); i-- > 0;) {
        // A component told earlier may have freed others, leaving the list shorter than the index.
        if (i >= components_.size())
            continue;
        TComponent* c = components_[i];
        if (c != component)
            c->Notification(component, operation);
    }
}

void TComponent::GetChildren(const TGetChildProc&, const TComponent*) const {}

TComponent* TComponent::GetChildOwner()
{
    return nullptr;
}

TComponent* TComponent::GetChildParent()
{
    return this;
}

void TComponent::SetParentComponent(TComponent*) {}

void TComponent::Loaded()
{
    // Clearing csLoading marks the end of loading; subclasses that override this must call it.
    SetComponentState(csLoading, false);
}

} // namespace vornal
