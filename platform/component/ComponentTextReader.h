#pragma once
// Reader of the component text form into an existing root component.
#include "ComponentTextTree.h"

#include <QStringList>
#include <functional>
#include <vector>

namespace vornal {

class TClassRegistry;
class TCollection;
class TComponent;
class TPersistent;

class TComponentTextReader {
public:
    // Told of every reading error (an unregistered class, a property the class
    // does not publish, a value that does not fit). True: the error is handled,
    // the faulty value or block is skipped and reading goes on. Without a hook,
    // or when it answers false, the error is raised as EReadError or
    // EClassNotFound and reading stops.
    using ErrorHook = std::function<bool(const QString& message)>;

    explicit TComponentTextReader(ErrorHook onError = {});
    TComponentTextReader(ErrorHook onError, const TClassRegistry& registry);

    // Reads the text into root: the root's name (made unique among its owner's
    // components) and properties, then each child block created by class name
    // with the root (or a parent's GetChildOwner) as owner, given its parent
    // through SetParentComponent after its properties, then its own children.
    // Loaded() follows on every read component once all is read. Text outside
    // the grammar raises EParserError before anything is read. A handled error
    // keeps the skipped property line or block on the object being read
    // (TPersistent::UnreadProperties / UnreadChildren), so that writing the
    // object again puts it back.
    void ReadRoot(TComponent& root, const QStringList& lines);
    void ReadRoot(TComponent& root, const TTextObject& tree);

    // The handled errors, in the order they occurred.
    const QStringList& Errors() const { return errors_; }

private:
    void ReadChildren(TComponent& parent, TTextSpan<TTextObject> children);
    void ReadChild(TComponent& container, TComponent& owner, TComponent* parent, const TTextObject& block);
    void ReadProperties(TPersistent& object, TTextSpan<TTextProperty> properties);
    void ReadProperty(TPersistent& object, const TTextProperty& property);
    void ReadCollection(TCollection& collection, const TTextValue& value);
    bool Handle(const QString& message);

    ErrorHook onError_;
    const TClassRegistry& registry_;
    TComponent* root_ = nullptr;
    std::vector<TComponent*> loaded_;
    QStringList errors_;
    bool failed_ = false; // an unhandled error is on its way out
};

} // namespace vornal
