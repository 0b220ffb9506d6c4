#pragma once
// The component text form parsed into a tree: object blocks with their
// property lines and child blocks, each value as written.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace vornal {

struct TTextItem;

struct TTextValue {
    enum class Kind { Integer, Float, String, Ident, Set, List, Collection, Binary };
    Kind kind = Kind::Integer;
    int line = 0;
    qint64 integer = 0;
    double number = 0;  // Float
    QString text;       // String: the text; Ident: the name; Float: the digits as written
    QChar suffix;       // Float: 's', 'c', 'd' (any case) or null
    QStringList members;             // Set
    std::vector<TTextValue> elements; // List
    std::vector<TTextItem> items;     // Collection
    QByteArray bytes;                 // Binary
};

struct TTextProperty {
    QString name; // dotted path
    TTextValue value;
    int line = 0;
};

struct TTextItem {
    std::optional<qint64> order;
    std::vector<TTextProperty> properties;
    int line = 0;
};

struct TTextObject {
    enum class Keyword { Object, Inherited, Inline };
    Keyword keyword = Keyword::Object;
    QString name; // empty when the header gives only the class
    QString className;
    std::optional<qint64> position;
    std::vector<TTextProperty> properties;
    std::vector<TTextObject> children;
    int line = 0;
};

// Parses one object block; text after its "end" is ignored. Raises
// EParserError "<message> on line <n>" for text outside the grammar.
TTextObject ParseComponentText(const QString& text);
TTextObject ParseComponentText(const QStringList& lines);

} // namespace vornal
