/*
 * Builds the class descriptions used for streaming. DescribeClass fills a TClassInfo with its
 * name, ancestor and factories, then runs the declare callback against a TPropertyBuilder seeded
 * with the ancestor's property list. Each builder method wraps the given getter and setter into
 * type-erased callbacks on a new TPropInfo. Integers, booleans, enums, sets and colours travel as
 * a qint64 ordinal through detail::ToOrd and FromOrd. A property whose name matches an inherited
 * one, ignoring case, replaces it in the same slot, so the ancestor's order is kept. The returned
 * TPropRef then adjusts the default or stored rule of the property just added.
 */
#pragma once
// Builds a class description once per class: the factory, and the published
// properties declared in a short table.
//
//   const TClassInfo& TGauge::StaticClassInfo()
//   {
//       static const TClassInfo info = DescribeClass<TGauge>([](TPropertyBuilder<TGauge>& p) {
//           p.String("Field", &TGauge::Field, &TGauge::SetField);
//           p.Integer("Max", &TGauge::Max, &TGauge::SetMax).Default(100);
//           p.Color("Color1", &TGauge::color1_);          // a data member for both
//           p.Object("Columns", &TGauge::Columns);        // collection, string list or nested object
//       });
//       return info;
//   }
//
// Getters are member functions, data members or callables taking const T&;
// setters are member functions, data members or callables taking (T&, value).
#include "Collection.h"
#include "Component.h"
#include "ComponentErrors.h"
#include "PropertyInfo.h"

#include <concepts>
#include <utility>
#include <limits>
#include <type_traits>

namespace vornal {

namespace detail {

// Tells TSet instantiations apart from other types, so that sets convert through their bit mask
// rather than a plain cast.
template <class V>
struct IsTSet : std::false_type {};
template <class E>
struct IsTSet<TSet<E>> : std::true_type {};

// A set gives its mask; enums, booleans and integers are cast straight to qint64.
template <class V>
qint64 ToOrd(const V& value)
{
    if constexpr (IsTSet<V>::value)
        return qint64(value.Mask());
    else if constexpr (std::is_enum_v<V>)
        return qint64(value);
    else
        return qint64(value);
}

// The reverse of ToOrd, chosen by the getter's result type: for a bool any nonzero value is true,
// and an enum is cast directly.
template <class V>
V FromOrd(qint64 value)
{
    if constexpr (IsTSet<V>::value) {
        return V::FromMask(quint64(value));
    } else if constexpr (std::is_same_v<V, bool>) {
        return value != 0;
    } else if constexpr (std::is_enum_v<V>) {
        return V(value);
    } else {
        static_assert(std::is_integral_v<V>, "ordinal property of an unsupported type");
        // For plain integers the value must fit the target type: 300 read into a quint8 raises
        // EReadError instead of wrapping to 44.
        if (!std::in_range<V>(value))
            throw EReadError(QStringLiteral("Invalid property value"));
        return V(value);
    }
}

// The getter's result with const and reference removed; it is the value type that setters receive.
template <class T, class G>
using GetResult = std::remove_cvref_t<std::invoke_result_t<G, const T&>>;

template <class T, class S, class V>
void Store(S set, T& object, V&& value)
{
    // A data member pointer is assigned directly; anything else goes through std::invoke, so
    // member functions and callables taking (T&, value) both work.
    if constexpr (std::is_member_object_pointer_v<S>)
        object.*set = std::forward<V>(value);
    else
        std::invoke(set, object, std::forward<V>(value));
}

} // namespace detail

template <class T>
class TPropertyBuilder {
public:
    // Further settings of the property just declared.
    class TPropRef {
    public:
        // Shares the TPropInfo held in the list, so later Default or Stored calls change the list
        // entry itself.
        explicit TPropRef(std::shared_ptr<TPropInfo> p) : p_(std::move(p)) {}
        template <class V>
        TPropRef& Default(const V& value)
        {
            // The default is kept as an ordinal, so it applies to values that ToOrd accepts.
            p_->defaultValue = detail::ToOrd(value);
            return *this;
        }
        TPropRef& NoDefault()
        {
            p_->defaultValue.reset();
            return *this;
        }
        TPropRef& Stored(bool stored)
        {
            // true clears the predicate; false installs one that always answers false.
            if (stored)
                p_->stored = nullptr;
            else
                p_->stored = [](const TPersistent&) { return false; };
            return *this;
        }
        template <class Pred>
            requires std::predicate<Pred, const T&>
        TPropRef& Stored(Pred pred)
        {
            // The downcast relies on the described object really being a T.
            p_->stored = [pred](const TPersistent& o) { return std::invoke(pred, static_cast<const T&>(o)); };
            return *this;
        }

    private:
        std::shared_ptr<TPropInfo> p_;
    };

    // The copy shares TPropInfo pointers with the ancestor; Add and Override put new objects in
    // the slots rather than editing shared ones.
    explicit TPropertyBuilder(const TPropList& inherited) : all_(inherited) {}

    template <class G, class S>
    TPropRef Integer(const QString& name, G get, S set)
    {
        return Ordinal(name, TTypeKind::Integer, nullptr, get, set);
    }
    template <class M>
    TPropRef Integer(const QString& name, M T::*field)
    {
        // The same member pointer serves as getter and setter: std::invoke reads it and Store
        // assigns through it.
        return Integer(name, field, field);
    }
    template <class G, class S>
    TPropRef Boolean(const QString& name, G get, S set)
    {
        return Ordinal(name, TTypeKind::Boolean, nullptr, get, set);
    }
    TPropRef Boolean(const QString& name, bool T::*field) { return Boolean(name, field, field); }
    template <class G, class S>
    TPropRef Enum(const QString& name, const TEnumInfo& info, G get, S set)
    {
        return Ordinal(name, TTypeKind::Enumeration, &info, get, set);
    }
    template <class M>
    TPropRef Enum(const QString& name, const TEnumInfo& info, M T::*field)
    {
        return Enum(name, info, field, field);
    }
    template <class G, class S>
    TPropRef Set(const QString& name, const TEnumInfo& info, G get, S set)
    {
        return Ordinal(name, TTypeKind::Set, &info, get, set);
    }
    template <class M>
    TPropRef Set(const QString& name, const TEnumInfo& info, M T::*field)
    {
        return Set(name, info, field, field);
    }
    template <class G, class S>
    TPropRef Color(const QString& name, G get, S set)
    {
        return Ordinal(name, TTypeKind::Color, nullptr, get, set);
    }
    template <class M>
    TPropRef Color(const QString& name, M T::*field)
    {
        return Color(name, field, field);
    }

    template <class G, class S>
    TPropRef Float(const QString& name, G get, S set, TFloatKind floatKind = TFloatKind::Double)
    {
        auto p = Add(name, TTypeKind::Float);
        p->floatKind = floatKind;
        // The getter's value is widened to double; the setter converts the double back to the
        // getter's type, for example float(v) for a float member.
        p->getFloat = [get](const TPersistent& o) { return double(std::invoke(get, static_cast<const T&>(o))); };
        p->setFloat = [set](TPersistent& o, double v) {
            using V = detail::GetResult<T, decltype(get)>;
            detail::Store(set, static_cast<T&>(o), V(v));
        };
        return TPropRef(p);
    }
    template <class M>
    TPropRef Float(const QString& name, M T::*field, TFloatKind floatKind = TFloatKind::Double)
    {
        return Float(name, field, field, floatKind);
    }

    template <class G, class S>
    TPropRef String(const QString& name, G get, S set)
    {
        auto p = Add(name, TTypeKind::String);
        // The getter may return anything a QString can be built from.
        p->getString = [get](const TPersistent& o) { return QString(std::invoke(get, static_cast<const T&>(o))); };
        p->setString = [set](TPersistent& o, const QString& v) { detail::Store(set, static_cast<T&>(o), v); };
        return TPropRef(p);
    }
    TPropRef String(const QString& name, QString T::*field) { return String(name, field, field); }

    template <class G, class S>
    TPropRef StringList(const QString& name, G get, S set)
    {
        auto p = Add(name, TTypeKind::StringList);
        p->getStringList = [get](const TPersistent& o) {
            return QStringList(std::invoke(get, static_cast<const T&>(o)));
        };
        p->setStringList = [set](TPersistent& o, const QStringList& v) { detail::Store(set, static_cast<T&>(o), v); };
        return TPropRef(p);
    }

    // A nested object that the reader fills in place: a collection, a string
    // list or any other persistent object (written as dotted properties).
    template <class G>
    TPropRef Object(const QString& name, G get)
    {
        // With only a getter, the reader fills the existing object in place.
        auto p = Add(name, TTypeKind::Object);
        p->getObject = [get](const TPersistent& o) -> TPersistent* {
            return std::invoke(get, static_cast<const T&>(o));
        };
        return TPropRef(p);
    }
    // The same, with a setter that "nil" in the text calls with null.
    template <class G, class S>
    TPropRef Object(const QString& name, G get, S set)
    {
        TPropRef ref = Object(name, get);
        // current_ is the TPropInfo that Object(name, get) just made. A null value passes through
        // as null. A non-null object that is not the getter's pointee type raises EReadError.
        current_->setObject = [set](TPersistent& o, TPersistent* v) {
            using V = std::remove_pointer_t<detail::GetResult<T, G>>;
            auto* typed = dynamic_cast<V*>(v);
            if (v && !typed)
                throw EReadError(QStringLiteral("Invalid property value"));
            detail::Store(set, static_cast<T&>(o), typed);
        };
        return ref;
    }

    template <class G, class S>
    TPropRef Binary(const QString& name, G get, S set)
    {
        auto p = Add(name, TTypeKind::Binary);
        p->getBinary = [get](const TPersistent& o) { return QByteArray(std::invoke(get, static_cast<const T&>(o))); };
        p->setBinary = [set](TPersistent& o, const QByteArray& v) { detail::Store(set, static_cast<T&>(o), v); };
        return TPropRef(p);
    }

    // Redeclares an inherited property in place, to change its default or
    // whether it is stored: Override("BevelInner").Stored(false).
    TPropRef Override(const QString& name)
    {
        // The inherited entry is copied before it is changed, so the ancestor's own list keeps its
        // original settings. An unknown name raises EReadError.
        for (auto& slot : all_)
            if (slot->name.compare(name, Qt::CaseInsensitive) == 0) {
                current_ = std::make_shared<TPropInfo>(*slot);
                slot = current_;
                return TPropRef(current_);
            }
        throw EReadError(QStringLiteral("Property %1 does not exist").arg(name));
    }

    TPropList Result() const { return all_; }

private:
    std::shared_ptr<TPropInfo> Add(const QString& name, TTypeKind kind)
    {
        // A fresh TPropInfo every time. current_ records it for the setter that Object adds
        // afterwards.
        current_ = std::make_shared<TPropInfo>();
        current_->name = name;
        current_->kind = kind;
        // A name equal to an existing one, ignoring case, takes over that slot and keeps its
        // position; any other name is appended.
        for (auto& slot : all_)
            if (slot->name.compare(name, Qt::CaseInsensitive) == 0) {
                slot = current_;
                return current_;
            }
        all_.push_back(current_);
        return current_;
    }

    template <class G, class S>
    TPropRef Ordinal(const QString& name, TTypeKind kind, const TEnumInfo* info, G get, S set)
    {
        using V = detail::GetResult<T, G>;
        auto p = Add(name, kind);
        p->enumInfo = info;
        p->getOrd = [get](const TPersistent& o) { return detail::ToOrd(std::invoke(get, static_cast<const T&>(o))); };
        // The stored ordinal is decoded to the getter's type V, so the range check in FromOrd uses
        // the member's real type.
        p->setOrd = [set](TPersistent& o, qint64 v) { detail::Store(set, static_cast<T&>(o), detail::FromOrd<V>(v)); };
        return TPropRef(p);
    }

    TPropList all_;
    std::shared_ptr<TPropInfo> current_;
};

// The description of T (declared with VORNAL_CLASS): name, ancestor, factory
// for concrete components and collection items, and the properties.
template <class T, class Declare>
TClassInfo DescribeClass(Declare&& declare)
{
    TClassInfo info;
    info.name = QString::fromLatin1(T::StaticClassName);
    // T::inherited must provide StaticClassInfo; that description is built first, so its
    // properties are ready to copy.
    info.parent = &T::inherited::StaticClassInfo();
    // Factories exist only for concrete types that can be built from an owner pointer. Elsewhere
    // newComponent stays empty, and TCollection::Add reports this as "Cannot create an instance".
    if constexpr (!std::is_abstract_v<T> && std::is_base_of_v<TComponent, T> &&
                  std::is_constructible_v<T, TComponent*>)
        info.newComponent = [](TComponent* owner) -> TComponent* { return new T(owner); };
    if constexpr (!std::is_abstract_v<T> && std::is_base_of_v<TCollectionItem, T> &&
                  std::is_constructible_v<T, TCollection*>)
        info.newItem = [](TCollection* collection) -> TCollectionItem* { return new T(collection); };
    TPropertyBuilder<T> builder(info.parent->properties);
    declare(builder);
    info.properties = builder.Result();
    return info;
}

template <class T>
TClassInfo DescribeClass()
{
    // With no declarations the class has just the inherited properties.
    return DescribeClass<T>([](TPropertyBuilder<T>&) {});
}

} // namespace vornal
