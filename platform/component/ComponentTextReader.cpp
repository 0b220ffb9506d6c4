/*
 * Applies a parsed component text tree to live components. ReadRoot checks and names the root,
 * reads its properties, then hands its child blocks to ReadChildren. ReadChild finds or creates
 * each component and recurses into its children. The helpers above convert text values into what
 * property info setters take; ReadProperty follows dotted paths and collections. Errors go to the
 * hook: if the hook accepts, the message is kept and the failed property or block is stored as
 * text on its container; otherwise the exception propagates. Components keep csLoading until the
 * whole tree is read, then Loaded runs on each in reading order.
 */
#include "ComponentTextReader.h"

#include "ClassRegistry.h"
#include "Collection.h"
#include "Colors.h"
#include "Component.h"
#include "ComponentErrors.h"
#include "ComponentTextWriter.h"
#include "NameCompare.h"
#include "PropertyInfo.h"

#include <limits>

namespace vornal {
namespace {

[[noreturn]] void InvalidValue()
{
    throw EReadError(QStringLiteral("Invalid property value"));
}

template <size_t N>
bool IdentIs(const TTextValue& value, const char16_t (&word)[N])
{
    return value.kind == TTextValue::Kind::Ident && SameName(value.Text(), QStringView(word, qsizetype(N - 1)));
}

// Converts the value to the ordinal passed to setOrd. For a set, each member's ordinal becomes one
// bit, so members with ordinals 0 and 3 give mask 9. Ordinals of 64 or more do not fit and are
// refused.
qint64 OrdinalValue(const TPropInfo& p, const TTextValue& value)
{
    switch (p.kind) {
    case TTypeKind::Integer:
        if (value.kind != TTextValue::Kind::Integer)
            InvalidValue();
        return value.integer;
    case TTypeKind::Boolean:
        if (IdentIs(value, u"True"))
            return 1;
        if (IdentIs(value, u"False"))
            return 0;
        InvalidValue();
    case TTypeKind::Enumeration: {
        // A negative ordinal means the name is not one of the enumeration's names.
        int ordinal = value.kind == TTextValue::Kind::Ident ? p.enumInfo->Value(value.Text()) : -1;
        if (ordinal < 0)
            InvalidValue();
        return ordinal;
    }
    case TTypeKind::Set: {
        if (value.kind != TTextValue::Kind::Set)
            InvalidValue();
        quint64 mask = 0;
        for (const QStringView member : value.Members()) {
            int ordinal = p.enumInfo->Value(member);
            if (ordinal < 0 || ordinal >= 64)
                InvalidValue();
            mask |= quint64(1) << ordinal;
        }
        return qint64(mask);
    }
    case TTypeKind::Color:
        // A colour is either a name known to IdentToColor or an integer from the qint32 minimum up
        // to the quint32 maximum. Since the integer is cast to quint32, -1 and $FFFFFFFF give the
        // same colour.
        if (value.kind == TTextValue::Kind::Ident) {
            if (auto color = IdentToColor(value.Text()))
                return *color;
        } else if (value.kind == TTextValue::Kind::Integer && value.integer >= std::numeric_limits<qint32>::min() &&
                   value.integer <= std::numeric_limits<quint32>::max()) {
            return TColor(quint32(value.integer)); // "$FF000000" is a system colour
        }
        InvalidValue();
    default:
        InvalidValue();
    }
}

// Integers are accepted as floats, and NAN and INF as identifiers; -INF already arrives from the
// parser as a Float.
double FloatValue(const TTextValue& value)
{
    if (value.kind == TTextValue::Kind::Float)
        return value.number;
    if (value.kind == TTextValue::Kind::Integer)
        return double(value.integer);
    if (IdentIs(value, u"NAN"))
        return std::numeric_limits<double>::quiet_NaN();
    if (IdentIs(value, u"INF"))
        return std::numeric_limits<double>::infinity();
    InvalidValue();
}

void ReadValue(TPersistent& object, const TPropInfo& p, const TTextValue& value)
{
    switch (p.kind) {
    case TTypeKind::Integer:
    case TTypeKind::Boolean:
    case TTypeKind::Enumeration:
    case TTypeKind::Set:
    case TTypeKind::Color:
        p.setOrd(object, OrdinalValue(p, value));
        return;
    case TTypeKind::Float:
        p.setFloat(object, FloatValue(value));
        return;
    case TTypeKind::String:
        // Only a quoted string is accepted; a bare identifier is refused.
        if (value.kind != TTextValue::Kind::String)
            InvalidValue();
        p.setString(object, value.Text().toString());
        return;
    case TTypeKind::StringList: {
        if (value.kind != TTextValue::Kind::List)
            InvalidValue();
        QStringList lines;
        lines.reserve(value.Elements().size());
        for (const TTextValue& element : value.Elements()) {
            if (element.kind != TTextValue::Kind::String)
                InvalidValue();
            lines.append(element.Text().toString());
        }
        p.setStringList(object, lines);
        return;
    }
    case TTypeKind::Binary:
        if (value.kind != TTextValue::Kind::Binary)
            InvalidValue();
        p.setBinary(object, value.Bytes().toByteArray());
        return;
    // An object property accepts only nil, and only when it has a setter.
    case TTypeKind::Object:
        if (IdentIs(value, u"nil") && p.setObject) {
            p.setObject(object, nullptr);
            return;
        }
        InvalidValue(); // collections are read by the reader itself
    }
}

// Re-renders the property through the writer's output, so unread text keeps the writer's form.
QStringList PropertyText(const TTextProperty& property)
{
    TTextOutput out;
    out.WriteProperty(property);
    return out.Lines();
}

QStringList ObjectText(const TTextObject& object)
{
    TTextOutput out;
    out.WriteObject(object);
    return out.Lines();
}

// The name used in messages: the component's name, or else the class name.
QString DisplayName(const TPersistent& object)
{
    if (auto* component = dynamic_cast<const TComponent*>(&object); component && !component->Name().isEmpty())
        return component->Name();
    return object.ClassName();
}

// The header's name, with "_1", "_2" ... appended while a sibling bears it.
QString UniqueRootName(const TComponent& root, QStringView header)
{
    const QString name = header.toString();
    TComponent* owner = root.Owner();
    // An empty name, or a root without an owner, is returned unchanged.
    if (name.isEmpty() || !owner)
        return name;
    QString candidate = name;
    // Example: if the header says Form1 and a sibling already bears Form1, the root gets Form1_1,
    // then Form1_2 if that is taken too. The root's own name counts as free.
    for (int i = 1;; ++i) {
        TComponent* other = owner->FindComponent(candidate);
        if (!other || other == &root)
            return candidate;
        candidate = QStringLiteral("%1_%2").arg(name).arg(i);
    }
}

} // namespace

TComponentTextReader::TComponentTextReader(ErrorHook onError)
    : TComponentTextReader(std::move(onError), TClassRegistry::Global())
{
}

TComponentTextReader::TComponentTextReader(ErrorHook onError, const TClassRegistry& registry)
    : onError_(std::move(onError)), registry_(registry)
{
}

void TComponentTextReader::ReadRoot(TComponent& root, const QStringList& lines)
{
    ReadRoot(root, ParseComponentText(lines).Root());
}

// All state is reset first, so one reader can read several roots in turn; ClearUnread drops text
// kept from an earlier read.
void TComponentTextReader::ReadRoot(TComponent& root, const TTextObject& tree)
{
    root_ = &root;
    loaded_.clear();
    errors_.clear();
    failed_ = false;
    try {
        root.ClearUnread();
        root.SetComponentState(csLoading, true);
        loaded_.push_back(&root);
        // When the hook accepts a class mismatch, reading goes on into the root anyway.
        if (!SameName(tree.className, root.ClassName())) {
            QString message = QStringLiteral("Invalid root class %1 (expected %2)").arg(tree.className, root.ClassName());
            if (!Handle(message))
                throw EReadError(message);
        }
        try {
            // An accepted naming error leaves the root's current name in place.
            root.SetName(UniqueRootName(root, tree.name));
        } catch (const Exception& e) {
            if (!Handle(e.message()))
                throw;
        }
        root.SetComponentState(csReading, true);
        ReadProperties(root, tree.properties);
        root.SetComponentState(csReading, false);
        ReadChildren(root, tree.children);
    } catch (...) {
        for (TComponent* c : loaded_) {
            c->SetComponentState(csLoading, false);
            c->SetComponentState(csReading, false);
        }
        loaded_.clear();
        throw;
    }
    // csLoading is cleared on every component before any Loaded runs.
    std::vector<TComponent*> loaded = std::move(loaded_);
    loaded_.clear();
    for (TComponent* c : loaded)
        c->SetComponentState(csLoading, false);
    for (TComponent* c : loaded)
        c->Loaded();
}

void TComponentTextReader::ReadChildren(TComponent& parent, TTextSpan<TTextObject> children)
{
    // Children are owned by GetChildOwner(), or by the root when that is null. When
    // GetChildParent() is null, SetParentComponent is not called.
    TComponent* owner = parent.GetChildOwner();
    TComponent* childParent = parent.GetChildParent();
    for (const TTextObject& block : children)
        ReadChild(parent, owner ? *owner : *root_, childParent, block);
}

void TComponentTextReader::ReadChild(TComponent& container, TComponent& owner, TComponent* parent,
                                     const TTextObject& block)
{
    TComponent* component = nullptr;
    bool created = false;
    try {
        // An inherited block reuses the component of that name already in the owner instead of
        // creating one.
        if (block.keyword == TTextObject::Keyword::Inherited) {
            component = owner.FindComponent(block.name);
            if (!component)
                throw EReadError(QStringLiteral("Ancestor for '%1' not found").arg(block.name));
            component->ClearUnread();
        } else {
            const TClassInfo& info = registry_.Find(block.className);
            if (!info.newComponent)
                throw EClassNotFound(QStringLiteral("Class %1 not found").arg(block.className));
            component = info.newComponent(&owner);
            created = true;
            component->SetName(block.name.toString());
        }
        component->SetComponentState(csLoading, true);
        loaded_.push_back(component);
        component->SetComponentState(csReading, true);
        ReadProperties(*component, block.properties);
        component->SetComponentState(csReading, false);
        // The parent is set only after the component's properties are read.
        if (parent)
            component->SetParentComponent(parent);
    } catch (const Exception& e) {
        // Undoes only this component: it leaves loaded_, loses its flags and is freed if it was
        // created here; an inherited component stays.
        if (component) {
            std::erase(loaded_, component);
            component->SetComponentState(csLoading, false);
            component->SetComponentState(csReading, false);
        }
        if (created)
            delete component;
        // failed_ means the hook already refused an error further down, so it is not asked a
        // second time. When the hook accepts, the block is kept as text and its children are
        // skipped.
        if (failed_ || !Handle(e.message()))
            throw;
        container.AddUnreadChild(block.name.toString(), ObjectText(block));
        return;
    }
    // Children are read outside the try, so a failing child is handled by its own ReadChild rather
    // than counted as this block's failure.
    ReadChildren(*component, block.children);
}

void TComponentTextReader::ReadProperties(TPersistent& object, TTextSpan<TTextProperty> properties)
{
    for (const TTextProperty& property : properties) {
        try {
            ReadProperty(object, property);
        } catch (const Exception& e) {
            // failed_ carries a refusal up through nested ReadProperties calls, such as those for
            // collection items, without asking the hook again.
            if (failed_)
                throw;
            // Example: "Error reading Button1.Caption: Invalid property value".
            QString message =
                QStringLiteral("Error reading %1.%2: %3").arg(DisplayName(object), property.name, e.message());
            if (!Handle(message)) {
                failed_ = true;
                throw EReadError(message);
            }
            object.AddUnreadProperty(property.name.toString(), PropertyText(property));
        }
    }
}

void TComponentTextReader::ReadProperty(TPersistent& object, const TTextProperty& property)
{
    // "Font.Name": each part before the last names an object property.
    QStringView rest(property.name);
    TPersistent* target = &object;
    auto nextDot = [&rest] {
        for (qsizetype i = 0; i < rest.size(); ++i)
            if (rest[i] == u'.')
                return i;
        return qsizetype(-1);
    };
    // Example: for "Font.Name", Font must be an object property whose getter returns an object;
    // that object becomes the target and "Name" is looked up on it.
    for (qsizetype dot; (dot = nextDot()) >= 0; rest = rest.mid(dot + 1)) {
        const TPropInfo* p = target->ClassInfo().FindProperty(rest.left(dot));
        if (!p)
            throw EReadError(QStringLiteral("Property %1 does not exist").arg(property.name));
        TPersistent* next = p->kind == TTypeKind::Object ? p->getObject(*target) : nullptr;
        if (!next)
            throw EReadError(QStringLiteral("Invalid property path"));
        target = next;
    }
    const TPropInfo* p = target->ClassInfo().FindProperty(rest);
    if (!p)
        throw EReadError(QStringLiteral("Property %1 does not exist").arg(rest));
    // A collection value is read only into an object property that holds a TCollection.
    if (p->kind == TTypeKind::Object && property.value.kind == TTextValue::Kind::Collection) {
        auto* collection = dynamic_cast<TCollection*>(p->getObject(*target));
        if (!collection)
            InvalidValue();
        ReadCollection(*collection, property.value);
        return;
    }
    ReadValue(*target, *p, property.value);
}

// An empty "<>" empties the collection too: what is read is what the text says.
void TComponentTextReader::ReadCollection(TCollection& collection, const TTextValue& value)
{
    // BeginUpdate and EndUpdate stay paired even when reading throws. Clear runs first, so the
    // text's items replace the existing ones.
    collection.BeginUpdate();
    try {
        collection.Clear();
        // Each item's properties go to a freshly added item, in text order; the item's order
        // number is not used here.
        for (const TTextItem& item : value.Items())
            ReadProperties(*collection.Add(), item.properties);
    } catch (...) {
        collection.EndUpdate();
        throw;
    }
    collection.EndUpdate();
}

bool TComponentTextReader::Handle(const QString& message)
{
    // Without a hook, or when the hook returns false, the error is refused; accepted messages are
    // collected in errors_.
    if (!onError_ || !onError_(message))
        return false;
    errors_.append(message);
    return true;
}

} // namespace vornal
