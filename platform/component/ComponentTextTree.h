#pragma once
// The component text form parsed into a tree: object blocks with their
// property lines and child blocks, each value as written. The nodes are plain
// views: names and texts point into the parsed text or into the tree's arena,
// so a tree lives as long as the TTextTree that parsed it.
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <memory_resource>
#include <optional>

namespace vornal {

// Nodes in a row, kept in the tree's arena.
template <class T>
struct TTextSpan {
    const T* first = nullptr;
    qsizetype count = 0;

    const T* begin() const { return first; }
    const T* end() const { return first + count; }
    qsizetype size() const { return count; }
    bool empty() const { return count == 0; }
    const T& operator[](qsizetype i) const { return first[i]; }
};

struct TTextItem;
struct TTextProperty;

struct TTextValue {
    enum class Kind { Integer, Float, String, Ident, Set, List, Collection, Binary };
    Kind kind = Kind::Integer;
    int line = 0;
    union {
        qint64 integer = 0; // Integer
        double number;      // Float
    };
    QChar suffix; // Float: 's', 'c', 'd' (any case) or null
    // What the other kinds hold, read through the accessor of the kind.
    const void* data = nullptr;
    qsizetype size = 0;

    // String: the text; Ident: the name; Float: the digits as written.
    QStringView Text() const { return {static_cast<const char16_t*>(data), size}; }
    TTextSpan<QStringView> Members() const { return Nodes<QStringView>(); }  // Set
    TTextSpan<TTextValue> Elements() const { return Nodes<TTextValue>(); }   // List
    TTextSpan<TTextItem> Items() const { return Nodes<TTextItem>(); }        // Collection
    QByteArrayView Bytes() const { return {static_cast<const char*>(data), size}; } // Binary

    void Hold(QStringView text) { Hold(text.utf16(), text.size()); }
    void Hold(QByteArrayView bytes) { Hold(bytes.data(), bytes.size()); }
    template <class T>
    void Hold(TTextSpan<T> nodes)
    {
        Hold(nodes.first, nodes.count);
    }

private:
    void Hold(const void* first, qsizetype count)
    {
        data = first;
        size = count;
    }
    template <class T>
    TTextSpan<T> Nodes() const
    {
        return {static_cast<const T*>(data), size};
    }
};

struct TTextProperty {
    QStringView name; // dotted path
    TTextValue value;
    int line = 0;
};

struct TTextItem {
    std::optional<qint64> order;
    TTextSpan<TTextProperty> properties;
    int line = 0;
};

struct TTextObject {
    enum class Keyword { Object, Inherited, Inline };
    Keyword keyword = Keyword::Object;
    QStringView name; // empty when the header gives only the class
    QStringView className;
    std::optional<qint64> position;
    TTextSpan<TTextProperty> properties;
    TTextSpan<TTextObject> children;
    int line = 0;
};

// One parsed object block: the text it was parsed from and the arena of its
// nodes. Text after the block's "end" is ignored. Raises EParserError
// "<message> on line <n>" for text outside the grammar.
class TTextTree {
public:
    explicit TTextTree(const QString& text);
    TTextTree(const TTextTree&) = delete;
    TTextTree& operator=(const TTextTree&) = delete;

    const TTextObject& Root() const { return *root_; }

private:
    friend class TTextTreeBuilder;

    QString text_;
    std::pmr::monotonic_buffer_resource arena_;
    const TTextObject* root_ = nullptr;
};

// The longest text value a component text may hold (joined with "+"
// included); a longer one is refused with "Text longer than ... characters".
inline constexpr qsizetype kMaxComponentTextLength = qsizetype(1) << 22;

TTextTree ParseComponentText(const QString& text);
TTextTree ParseComponentText(const QStringList& lines);

} // namespace vornal
