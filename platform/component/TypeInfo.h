#pragma once
// Value names of enumeration and set types, as the component text form stores them.
#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <span>
#include <type_traits>

namespace vornal {

// An enumeration type: its name and the names of its members by ordinal.
// Declared as constants so that tables never depend on static start-up order:
//   inline constexpr const char* AlignNames[] = {"taLeftJustify", "taRightJustify", "taCenter"};
//   inline constexpr TEnumInfo AlignmentInfo{"TAlignment", AlignNames};
struct TEnumInfo {
    const char* typeName;
    std::span<const char* const> names;

    int Count() const { return int(names.size()); }
    // The member name of an ordinal; the ordinal in decimal when out of range.
    QString Name(qint64 ordinal) const;
    // The ordinal of a member name, ignoring case; -1 when no member has that name.
    int Value(QStringView name) const;
};

// A set of enumeration members; bit n stands for the member of ordinal n.
template <class E>
class TSet {
    static_assert(std::is_enum_v<E>);

public:
    constexpr TSet() = default;
    constexpr TSet(std::initializer_list<E> members)
    {
        for (E m : members)
            mask_ |= Bit(m);
    }
    static constexpr TSet FromMask(quint64 mask)
    {
        TSet s;
        s.mask_ = mask;
        return s;
    }
    constexpr quint64 Mask() const { return mask_; }
    constexpr bool Contains(E m) const { return (mask_ & Bit(m)) != 0; }
    constexpr bool IsEmpty() const { return mask_ == 0; }
    constexpr void Include(E m) { mask_ |= Bit(m); }
    constexpr void Exclude(E m) { mask_ &= ~Bit(m); }
    constexpr bool operator==(const TSet&) const = default;

private:
    static constexpr quint64 Bit(E m) { return quint64(1) << quint64(m); }
    quint64 mask_ = 0;
};

} // namespace vornal
