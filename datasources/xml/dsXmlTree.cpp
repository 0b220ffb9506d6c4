/*
 * Builds the import wizard's data from TXmlNodeReader tokens. Load keeps a stack of the open tree
 * nodes and passes each node token to Add, which applies the limits; Path follows parent links
 * back up. XmlRecordColumns reads from the record element to its end with a stack of frames and
 * settles an element's columns when it closes, so inner elements come before their parents.
 */
#include "dsXmlTree.h"

#include <QFile>

namespace vornal {

void OpenXmlFile(QFile& file)
{
    if (!file.open(QIODevice::ReadOnly))
        throw EXmlError(QStringLiteral("Cannot read file \"%1\": %2").arg(file.fileName(), file.errorString()));
}

// --- the tree ---

TXmlTree::TXmlTree()
{
    Clear();
}

void TXmlTree::Clear()
{
    nodes_.clear();
    nodes_.append(Node());
    full_ = false;
}

int TXmlTree::Add(int parent, const QString& caption)
{
    if (parent < 0)
        return -1;
    Node& owner = nodes_[parent];
    // With kMaxChildren 1000, children 1 to 1000 are added, child 1001 as "..." unless the tree is
    // already full, and later ones are refused. Once nodes_ holds kMaxItems + 1 entries, node 0
    // included, the next node becomes the tree's single "..." and full_ refuses every node after
    // it.
    const bool more = owner.Children.size() >= kMaxChildren || nodes_.size() > kMaxItems;
    if (more && (full_ || owner.Children.size() > kMaxChildren))
        return -1;
    Node node;
    node.Caption = more ? QStringLiteral("...") : caption;
    node.Parent = parent;
    node.Row = int(owner.Children.size());
    owner.Children.append(int(nodes_.size()));
    nodes_.append(node);
    // A "..." node returns -1, so everything inside it is left out too.
    if (!more)
        return int(nodes_.size()) - 1;
    full_ = full_ || nodes_.size() > kMaxItems + 1;
    return -1;
}

void TXmlTree::Load(QIODevice& device, const QString& fileName)
{
    Clear();
    try {
        TXmlNodeReader reader(device, fileName);
        // The tree node of each open element; -1 for one left out.
        QList<int> open{0};
        for (;;) {
            const TXmlNodeReader::Token token = reader.Next();
            if (token == TXmlNodeReader::xtDone)
                break;
            if (token == TXmlNodeReader::xtEnd) {
                open.removeLast();
                continue;
            }
            const int node = Add(open.last(), reader.Name());
            if (reader.Kind() == xnkElement)
                open.append(node);
        }
    } catch (...) {
        // Clear drops the half-built tree before the error goes on.
        Clear();
        throw;
    }
}

void TXmlTree::LoadFile(const QString& fileName)
{
    // Cleared first, so a file that cannot be opened leaves an empty tree.
    Clear();
    QFile file(fileName);
    OpenXmlFile(file);
    Load(file, fileName);
}

QString TXmlTree::Path(int index) const
{
    QString path;
    // Stops at node 0, which adds nothing: b under a under the document gives "/a/b", and index 0
    // gives an empty string.
    for (int i = index; i > 0; i = nodes_[i].Parent)
        path.prepend(u'/' + nodes_[i].Caption);
    return path;
}

// --- the columns of a record ---

namespace {

struct XmlColumnFrame {
    QString Name;
    QXmlStreamAttributes Attributes;
    int Children = 0;
    int Texts = 0;
    // Its element children are looked into.
    bool Entered = false;
};

void AddXmlColumn(QList<TXmlColumn>& columns, const QString& name)
{
    for (const TXmlColumn& column : columns)
        if (column.Name.compare(name, Qt::CaseInsensitive) == 0)
            return;
    columns.append(TXmlColumn{name});
}

} // namespace

bool XmlRecordColumns(QIODevice& device, const QString& fileName, const QString& Path, bool attributes, bool expand,
                      QList<TXmlColumn>& columns)
{
    columns.clear();
    TXmlNodeReader reader(device, fileName);
    if (!FindNodeByPath(reader, Path) || reader.Kind() != xnkElement)
        return false;
    // The record and the elements open inside it; an element is looked
    // into (Entered) when its parent is and expand is on.
    QList<XmlColumnFrame> open{{reader.Name(), reader.Attributes(), 0, 0, true}};
    while (!open.isEmpty()) {
        const TXmlNodeReader::Token token = reader.Next();
        if (token == TXmlNodeReader::xtDone)
            break;
        if (token == TXmlNodeReader::xtNode) {
            XmlColumnFrame& parent = open.last();
            ++parent.Children;
            if (reader.Kind() == xnkText)
                ++parent.Texts;
            if (reader.Kind() == xnkElement)
                open.append({reader.Name(), reader.Attributes(), 0, 0, parent.Entered && expand});
            continue;
        }
        const XmlColumnFrame frame = open.takeLast();
        const bool looked = open.isEmpty() || frame.Entered;
        // An element with exactly one child, a text, is a column when its parent is looked into,
        // and its attributes are then skipped; otherwise its attributes count if it was looked
        // into or is the record. Without expand, <r><a><c>y</c></a></r> adds nothing for a or c.
        if (!open.isEmpty() && open.last().Entered && frame.Children == 1 && frame.Texts == 1)
            AddXmlColumn(columns, frame.Name);
        else if (attributes && looked)
            for (const QXmlStreamAttribute& attribute : frame.Attributes)
                AddXmlColumn(columns, attribute.qualifiedName().toString());
    }
    return true;
}

} // namespace vornal
