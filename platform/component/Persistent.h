#pragma once
// Base of every streamable object: its class description (name, ancestor,
// factory, published properties) and the text the reader could not apply.
#include "Exception.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace vornal {

class TPersistent;
class TComponent;
class TCollection;
class TCollectionItem;
struct TPropInfo;

using TPropList = std::vector<std::shared_ptr<const TPropInfo>>;

// Built once per class (see DescribeClass in ClassDescription.h).
struct TClassInfo {
    QString name;
    const TClassInfo* parent = nullptr;
    // Set for concrete components (constructor taking the owner).
    TComponent* (*newComponent)(TComponent* owner) = nullptr;
    // Set for concrete collection items (constructor taking the collection).
    TCollectionItem* (*newItem)(TCollection* collection) = nullptr;
    // Published properties in streaming order: ancestors' first.
    TPropList properties;

    bool InheritsFrom(const TClassInfo& other) const;
    // Ignores case; null when the class publishes no such property.
    const TPropInfo* FindProperty(QStringView name) const;
};

// Declares the class description of a persistent class:
//   class TSection : public TCollectionItem {
//       VORNAL_CLASS(TSection, TCollectionItem)
//       ...
// and in the .cpp file StaticClassInfo() built with DescribeClass<TSection>(...).
// Leaves the class body in public access.
#define VORNAL_CLASS(Class, Base)                                                          \
public:                                                                                   \
    using inherited = Base;                                                               \
    static constexpr const char* StaticClassName = #Class;                                \
    static const ::vornal::TClassInfo& StaticClassInfo();                                 \
    const ::vornal::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

class TPersistent {
public:
    static constexpr const char* StaticClassName = "TPersistent";
    static const TClassInfo& StaticClassInfo();
    virtual const TClassInfo& ClassInfo() const { return StaticClassInfo(); }

    TPersistent();
    TPersistent(const TPersistent&) = delete;
    TPersistent& operator=(const TPersistent&) = delete;
    virtual ~TPersistent();

    QString ClassName() const { return ClassInfo().name; }
    bool InheritsFrom(const TClassInfo& info) const { return ClassInfo().InheritsFrom(info); }

    // Copies the state of source; raises EConvertError "Cannot assign a X to a Y"
    // when neither side knows how.
    virtual void Assign(const TPersistent* source);
    // The object that owns this one (a collection's owner, an item's collection).
    virtual TPersistent* GetOwner() const { return nullptr; }

    // Property lines and child blocks that the reader could not apply to this
    // object, kept as text without indentation so that writing the object puts
    // them back. The name is the property path or the child's component name;
    // the writer leaves out a kept entry whose name it has just written itself.
    struct TUnreadText {
        QString name;
        QStringList lines;
    };
    const std::vector<TUnreadText>& UnreadProperties() const;
    const std::vector<TUnreadText>& UnreadChildren() const;
    void AddUnreadProperty(const QString& path, const QStringList& lines);
    void AddUnreadChild(const QString& name, const QStringList& lines);
    void ClearUnread();

protected:
    virtual void AssignTo(TPersistent* dest) const;
    static EConvertError AssignError(const TPersistent* source, const TPersistent* dest);

private:
    struct Unread {
        std::vector<TUnreadText> properties;
        std::vector<TUnreadText> children;
    };
    std::unique_ptr<Unread> unread_;
};

} // namespace vornal
