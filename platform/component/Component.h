#pragma once
// Components: named objects with an owner that frees them, the children a
// writer stores and the hooks a reader calls.
#include "Persistent.h"

#include <QFlags>
#include <functional>
#include <unordered_map>
#include <vector>

namespace vornal {

enum TComponentStateFlag {
    csLoading = 0x1,    // being read; Loaded() follows when the whole tree is read
    csReading = 0x2,    // its own properties are being read
    csDestroying = 0x4,
    csDesigning = 0x8,
};
Q_DECLARE_FLAGS(TComponentState, TComponentStateFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TComponentState)

enum class TOperation { opInsert, opRemove };

class TComponent : public TPersistent {
    VORNAL_CLASS(TComponent, TPersistent)

    explicit TComponent(TComponent* owner = nullptr);
    // Frees the owned components (last first) and leaves the owner. A class
    // whose owned components need it while they die calls DestroyComponents()
    // in its own destructor; from then on the component counts as destroying.
    ~TComponent() override;

    const QString& Name() const { return name_; }
    // Raises EComponentError for a name that is not an identifier or that
    // another component of the same owner bears (ignoring case).
    virtual void SetName(const QString& name);
    qint64 Tag() const { return tag_; }
    void SetTag(qint64 tag) { tag_ = tag; }

    TComponent* Owner() const { return owner_; }
    int ComponentCount() const { return int(components_.size()); }
    TComponent* Components(int index) const;
    int ComponentIndex() const;
    // The owned component of that name, ignoring case; null when none.
    TComponent* FindComponent(QStringView name) const;
    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);
    void DestroyComponents();

    TComponentState ComponentState() const { return state_; }
    // For the streaming layer.
    void SetComponentState(TComponentStateFlag flag, bool on);

    // Both are told (Notification opRemove) when the other is freed.
    void FreeNotification(TComponent* component);
    void RemoveFreeNotification(TComponent* component);

    // Streaming hooks. The writer stores as children of a component what
    // GetChildren lists (none by default). The reader creates the blocks inside
    // a component with GetChildOwner() as owner (null: the root) and hands each
    // new child GetChildParent() through SetParentComponent.
    using TGetChildProc = std::function<void(TComponent* child)>;
    virtual void GetChildren(const TGetChildProc& proc, const TComponent* root) const;
    virtual TComponent* GetChildOwner();
    virtual TComponent* GetChildParent();
    virtual bool HasParent() const { return false; }
    virtual TComponent* GetParentComponent() const { return nullptr; }
    virtual void SetParentComponent(TComponent* parent);
    // Called once the whole tree has been read, csLoading already cleared.
    virtual void Loaded();

    TPersistent* GetOwner() const override { return owner_; }

protected:
    // Told of components inserted into or removed from the owner, and of the
    // freeing of components in the free-notification list. Passes removals on
    // to the owned components, unless this one is being destroyed.
    virtual void Notification(TComponent* component, TOperation operation);
    virtual void ValidateRename(TComponent* component, const QString& currentName, const QString& newName);

private:
    void IndexName(TComponent* component);
    void UnindexName(TComponent* component);

    QString name_;
    qint64 tag_ = 0;
    TComponent* owner_ = nullptr;
    std::vector<TComponent*> components_;
    // The named ones among components_, by a hash of the case-folded name.
    std::unordered_multimap<size_t, TComponent*> byName_;
    std::vector<TComponent*> freeNotifies_;
    TComponentState state_;
};

bool IsValidIdent(QStringView name);

} // namespace vornal
