#pragma once
// What the XML import wizard shows of a file: the tree of its node names,
// and the columns it proposes for a record node.
#include "dsXmlReader.h"

#include <QList>

class QFile;

namespace vornal {

// The nodes of a document as captions, kept flat: node 0 stands for the
// document, every other node knows its parent and its place under it.
class TXmlTree {
public:
    static constexpr int kMaxChildren = 1000;
    static constexpr int kMaxItems = 100000;

    struct Node {
        QString Caption;
        int Parent = -1;
        int Row = 0;
        QList<int> Children;
    };

    TXmlTree();

    // Reads the whole file, so that any fault in it is reported (EXmlError,
    // the tree then empty). A node shows at most kMaxChildren children and
    // the tree kMaxItems nodes; the first node left out becomes "...".
    void Load(QIODevice& device, const QString& fileName);
    void LoadFile(const QString& fileName);
    void Clear();

    const Node& Item(int index) const { return nodes_[index]; }
    int Count() const { return int(nodes_.size()); }
    // "/" followed by the captions from the top down to the node, joined by "/".
    QString Path(int index) const;

private:
    // Adds a node under parent; -1 when it is left out.
    int Add(int parent, const QString& caption);

    QList<Node> nodes_;
    bool full_ = false;
};

// A column the wizard proposes: its name, its place in the type list and its size.
struct TXmlColumn {
    QString Name;
    int DataType = 0;
    int Size = 50;
};

// The columns of the element Path leads to (see FindNodeByPath): a column
// per text element among its children (with expand, among the children of
// its other child nodes too, in document order), then its attributes when
// attributes is on; an element's attributes follow the columns of its
// children. A name met again (ignoring case) adds nothing. Reads only up to
// the record's end. False when Path leads to no element.
bool XmlRecordColumns(QIODevice& device, const QString& fileName, const QString& Path, bool attributes, bool expand,
                      QList<TXmlColumn>& columns);

// Opens a file for reading; EXmlError naming it when it cannot be opened.
void OpenXmlFile(QFile& file);

} // namespace vornal
