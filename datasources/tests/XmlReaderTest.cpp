// XML files as the import wizard and the XML driver read them: the nodes of
// the stream, paths, the wizard's tree and proposed columns, and bad input,
// which must end in a clear message.
#include "dsXmlReader.h"
#include "dsXmlTree.h"

#include <QBuffer>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vornal;

namespace {

// Each node as "name=text" (elements as their name), one per line, with
// the depth as indentation.
QString Nodes(const QByteArray& xml)
{
    // The bytes are wrapped in a read-only QBuffer so the reader gets the same QIODevice interface
    // as for a file.
    QBuffer buffer;
    buffer.setData(xml);
    buffer.open(QIODevice::ReadOnly);
    TXmlNodeReader reader(buffer, QStringLiteral("doc.xml"));
    QStringList nodes;
    // Next is called until it returns xtDone, and only xtNode tokens are recorded. An element
    // shows only its name, while any other node adds "=" and its text, so a text two levels down
    // reads as "  #text=one & <two>A".
    for (TXmlNodeReader::Token token; (token = reader.Next()) != TXmlNodeReader::xtDone;)
        if (token == TXmlNodeReader::xtNode)
            nodes << QString(reader.Depth(), u' ') + reader.Name() +
                         (reader.Kind() == xnkElement ? QString() : u'=' + reader.Text());
    return nodes.join(u'\n');
}

// Loads the bytes into a TXmlTree and returns the EXmlError message, or "(no error)" on success,
// which the cases compare against. A failed Load must leave only item 0, the item that holds the
// root element as its child.
QString ErrorOfLoad(const QByteArray& xml)
{
    QBuffer buffer;
    buffer.setData(xml);
    buffer.open(QIODevice::ReadOnly);
    TXmlTree tree;
    try {
        tree.Load(buffer, QStringLiteral("doc.xml"));
    } catch (const EXmlError& e) {
        EXPECT_EQ(tree.Count(), 1) << "nothing half-loaded";
        return e.message();
    }
    return QStringLiteral("(no error)");
}

// Each proposed column must have DataType 0 and Size 50, so only the names are returned. Whether
// the record path was found goes to *found when it is given.
QStringList Columns(const QByteArray& xml, const QString& path, bool attributes, bool expand, bool* found = nullptr)
{
    QBuffer buffer;
    buffer.setData(xml);
    buffer.open(QIODevice::ReadOnly);
    QList<TXmlColumn> columns;
    const bool ok = XmlRecordColumns(buffer, QStringLiteral("doc.xml"), path, attributes, expand, columns);
    if (found)
        *found = ok;
    QStringList names;
    for (const TXmlColumn& column : columns) {
        EXPECT_EQ(column.DataType, 0);
        EXPECT_EQ(column.Size, 50);
        names << column.Name;
    }
    return names;
}

// The comment before the root sits at depth 0 and white-space-only texts are dropped. Inside b,
// the text, the entity, the CDATA section and the character reference join into one #text node. A
// CDATA section standing alone stays #cdata-section, and the processing instruction is named by
// its target with its data as text.
TEST(XmlReader, NodesJoinTextsAndDropWhiteSpace)
{
    EXPECT_EQ(Nodes("<?xml version='1.0'?>\n<!-- c --><a x='1'>\n  <b>one &amp; <![CDATA[<two>]]>&#65;</b>\n"
                    "  <c><![CDATA[x]]></c><?pi data?>\n  <d/>tail</a>")
                  .toStdString(),
              "#comment= c \na\n b\n  #text=one & <two>A\n c\n  #cdata-section=x\n pi=data\n d\n #text=tail");
}

TEST(XmlReader, PathsTakeTheFirstNodeOfEachNameIgnoringCase)
{
    struct {
        QString path, part, rest;
    } const parts[] = {{"/a/b/c", "a", "/b/c"}, {"/a", "a", ""}, {"a/b", "", "a/b"}, {"/", "", ""}, {"", "", ""}};
    // A path must start with "/" to yield a part: "a/b" gives an empty part and is left whole,
    // while "/" and "" give an empty part and an empty rest. The "x" preset shows that part is
    // always overwritten.
    for (const auto& p : parts) {
        QString path = p.path, part = "x";
        NextPathPart(path, part);
        EXPECT_EQ(part, p.part) << p.path.toStdString();
        EXPECT_EQ(path, p.rest) << p.path.toStdString();
    }

    const QByteArray xml = "<r><a><b>1</b></a><A><b>2</b><c>3</c></A><!--x--></r>";
    const auto find = [&](const QString& path) {
        QBuffer buffer;
        buffer.setData(xml);
        buffer.open(QIODevice::ReadOnly);
        TXmlNodeReader reader(buffer, "doc.xml");
        if (!FindNodeByPath(reader, path))
            return QStringLiteral("(none)");
        return reader.Name() + u'@' + QString::number(reader.Line()) + u'/' + QString::number(reader.Depth());
    };
    // Each result reads name@line/depth, with the root r at depth 0, so b under /r/a is at depth
    // 2. "/r/A/c" fails because A matches the first <a>, which has no c. A path without its
    // leading "/", an empty path, or one going below a text all find nothing.
    EXPECT_EQ(find("/R/a/B"), "b@1/2");
    EXPECT_EQ(find("/r/A/c"), "(none)") << "the first a is taken, whatever its case";
    EXPECT_EQ(find("/r/#comment"), "#comment@1/1");
    EXPECT_EQ(find("r/a"), "(none)");
    EXPECT_EQ(find(""), "(none)");
    EXPECT_EQ(find("/r/a/b/#text/x"), "(none)");
    EXPECT_EQ(LastPathPart("/r/a/b"), "b");
    EXPECT_EQ(LastPathPart("b"), "b");
}

TEST(XmlTree, CaptionsEveryNodeAndGivesItsPath)
{
    QBuffer buffer;
    buffer.setData("<?xml version='1.0'?><!--top--><shop><orders><order id='1'>x<![CDATA[y]]></order>"
                   "<order/><?pi?></orders></shop>");
    buffer.open(QIODevice::ReadOnly);
    TXmlTree tree;
    tree.Load(buffer, "doc.xml");
    // The eight items are item 0 and seven nodes, so the paths start at i = 1, and the XML
    // declaration gets no item. The text x and the CDATA y join into the one #text item 5. Item 4
    // is the first order, whose parent is orders, item 3, and the second order is row 1 under
    // orders.
    ASSERT_EQ(tree.Count(), 8);
    QStringList paths;
    for (int i = 1; i < tree.Count(); ++i)
        paths << tree.Path(i);
    EXPECT_EQ(paths, QStringList({"/#comment", "/shop", "/shop/orders", "/shop/orders/order",
                                  "/shop/orders/order/#text", "/shop/orders/order", "/shop/orders/pi"}));
    EXPECT_EQ(tree.Item(4).Parent, 3);
    EXPECT_EQ(tree.Item(6).Row, 1);
}

// With 1500 children, the root keeps the first kMaxChildren of them and then one "..." item.
TEST(XmlTree, ShowsTheFirstThousandChildrenAndAHundredThousandItems)
{
    QByteArray wide = "<r>";
    for (int i = 0; i < 1500; ++i)
        wide += "<c" + QByteArray::number(i) + "/>";
    wide += "</r>";
    QBuffer buffer;
    buffer.setData(wide);
    buffer.open(QIODevice::ReadOnly);
    TXmlTree tree;
    tree.Load(buffer, "doc.xml");
    const TXmlTree::Node& root = tree.Item(tree.Item(0).Children.first());
    ASSERT_EQ(root.Children.size(), TXmlTree::kMaxChildren + 1);
    EXPECT_EQ(tree.Item(root.Children[999]).Caption, "c999");
    EXPECT_EQ(tree.Item(root.Children.last()).Caption, "...");

    QByteArray many = "<r>";
    for (int i = 0; i < 200; ++i)
        many += "<g>" + QByteArray(1000, 'x').replace("x", "<i/>") + "</g>";
    many += "<last/></r>";
    buffer.close();
    buffer.setData(many);
    buffer.open(QIODevice::ReadOnly);
    tree.Load(buffer, "doc.xml");
    EXPECT_EQ(tree.Count(), TXmlTree::kMaxItems + 2) << "the items, then one \"...\"";
    EXPECT_EQ(tree.Item(tree.Count() - 1).Caption, "...");
    // Dropping the final ">" still fails at the very end, column size - 1. The load therefore
    // keeps parsing past the item limit.
    EXPECT_EQ(ErrorOfLoad(many.chopped(1)),
              QString("doc.xml: Premature end of document. (line 1, column %1)").arg(many.size() - 1))
        << "the whole file is read";
}

// Only the first person is looked at. Elements with text give columns, and a repeated name in
// another case (Name) adds none, nor does the empty element. The attribute id adds nothing beside
// the id element. The address, holding only elements, adds street and city only when expanding,
// and its zip only with attributes too.
TEST(XmlColumns, OneColumnPerTextElementAndAttributesWhenAsked)
{
    const QByteArray xml = "<list><person id='7' kind='a'><id>1</id><name>Ann</name><empty/>"
                           "<address zip='0150'><street>Main</street><city>Oslo</city></address><Name>x</Name>"
                           "</person><person><other>2</other></person></list>";
    struct {
        bool attributes, expand;
        QStringList columns;
    } const cases[] = {
        {false, false, {"id", "name"}},
        {false, true, {"id", "name", "street", "city"}},
        {true, false, {"id", "name", "kind"}},
        {true, true, {"id", "name", "street", "city", "zip", "kind"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Columns(xml, "/list/person", c.attributes, c.expand), c.columns)
            << c.attributes << c.expand << Columns(xml, "/list/person", c.attributes, c.expand).join(',').toStdString();
    // The record path matches in any case, yet it still ends at the first person, so "other" never
    // appears.
    EXPECT_EQ(Columns(xml, "/list/PERSON", false, false), QStringList({"id", "name"}))
        << "the second person is never looked at";
    bool found = true;
    EXPECT_TRUE(Columns(xml, "/list/nobody", true, true, &found).isEmpty());
    EXPECT_FALSE(found);
    EXPECT_TRUE(Columns(xml, "/list/person/id/#text", true, true, &found).isEmpty());
    EXPECT_FALSE(found) << "a text is no record";
    // The pass ends at the record's end: a fault after it is not met.
    EXPECT_EQ(Columns("<l><r><a>1</a></r><broken></l>", "/l/r", false, false), QStringList{"a"});
}

TEST(XmlReader, BadInputEndsInAClearMessage)
{
    QTemporaryDir dir;
    const QString secret = dir.filePath("secret.txt");
    {
        QFile file(secret);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("TOP-SECRET-CONTENT");
    }
    QByteArray laughs = "<?xml version='1.0'?>\n<!DOCTYPE l [<!ENTITY a0 'ha'>";
    for (int i = 1; i < 40; ++i)
        laughs += "<!ENTITY a" + QByteArray::number(i) + " '" + QByteArray("&a").append(QByteArray::number(i - 1)) +
                  ";" + QByteArray("&a").append(QByteArray::number(i - 1)) + ";'>";
    laughs += "]>";
    laughs += "\n<l>&a39;</l>";
    const QByteArray external = "<!DOCTYPE l [<!ENTITY x SYSTEM 'file://" + secret.toUtf8() + "'>]>";
    // Open and closed nesting both fail at column 771, the end of the 257th "<a>" (257 × 3 bytes),
    // while the last case shows that 256 levels load.
    QByteArray deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    const QByteArray deepClosed = deep + QByteArray(deep).replace("<a>", "</a>");

    struct {
        const char* name;
        QByteArray xml;
        QString message;
    } const cases[] = {
        {"empty file", "", "doc.xml: Premature end of document. (line 1, column 0)"},
        {"tag mismatch", "<a>\n<b></a>", "doc.xml: Opening and ending tag mismatch. (line 2, column 7)"},
        {"bytes invalid in the declared encoding", "<?xml version='1.0' encoding='UTF-8'?><a>\xff\xfe</a>",
         "doc.xml: Encountered incorrectly encoded content. (line 1, column 42)"},
        {"a bad byte on a later line", "<a>\n<b>ok</b>\n<b>x\xc3(</b></a>",
         "doc.xml: Encountered incorrectly encoded content. (line 3, column 5)"},
        {"billion laughs", laughs,
         "doc.xml: Entity declarations are not supported. (line 2, column 14)"},
        {"an external entity naming a file", external + "<l>&x;</l>",
         "doc.xml: Entity declarations are not supported. (line 1, column 14)"},
        {"a parameter entity", "<!DOCTYPE l [<!ENTITY % p SYSTEM 'x.dtd'> %p;]><l/>",
         "doc.xml: Entity declarations are not supported. (line 1, column 14)"},
        {"a declaration on a later line of the DOCTYPE", "<!DOCTYPE l [\n  <!ELEMENT l ANY>\n   <!ENTITY e 'x'>\n]><l/>",
         "doc.xml: Entity declarations are not supported. (line 3, column 4)"},
        {"an undeclared entity", "<l>&foo;</l>", "doc.xml: Entity 'foo' not declared. (line 1, column 8)"},
        {"an entity an external DTD would declare", "<!DOCTYPE l SYSTEM 'l.dtd'><l>&foo;</l>",
         "doc.xml: Entity 'foo' is not declared. (line 1, column 35)"},
        {"100,000 open elements", deep, "doc.xml: Nesting too deep (line 1, column 771)"},
        {"100,000 levels closed", deepClosed, "doc.xml: Nesting too deep (line 1, column 771)"},
        {"256 levels", QByteArray("<a>").repeated(256) + QByteArray("</a>").repeated(256), "(no error)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString message = ErrorOfLoad(c.xml);
        EXPECT_EQ(message, c.message) << message.toStdString();
        EXPECT_FALSE(message.contains("TOP-SECRET"));
    }

    const QByteArray small = "<?xml version=\"1.0\"?>\n<r a=\"1\"><!--c--><b>t&amp;</b><![CDATA[x]]></r>";
    // Every proper prefix of a valid document, the empty one included, must fail with the file
    // name and a line and column.
    for (qsizetype size = 0; size < small.size(); ++size) {
        const QString message = ErrorOfLoad(small.left(size));
        EXPECT_TRUE(message.startsWith("doc.xml: ") && message.contains(" (line ")) << size << message.toStdString();
    }
    EXPECT_EQ(ErrorOfLoad(small), "(no error)");
}

// A document of one element with text, as Nodes gives it, or its error as
// ErrorOfLoad does, read by Qt's reader alone.
QString ByQtAlone(const QByteArray& xml)
{
    // Gives the last start element's name and all character data joined, labelled #cdata-section
    // only when every piece was CDATA. An error is formatted as ErrorOfLoad's message is.
    QXmlStreamReader qt(xml);
    QString name, text;
    bool cdataOnly = true;
    while (!qt.atEnd()) {
        const QXmlStreamReader::TokenType token = qt.readNext();
        if (token == QXmlStreamReader::StartElement)
            name = qt.name().toString();
        if (token == QXmlStreamReader::Characters) {
            text += qt.text();
            cdataOnly = cdataOnly && qt.isCDATA();
        }
    }
    if (qt.hasError())
        return QStringLiteral("doc.xml: %1 (line %2, column %3)")
            .arg(qt.errorString())
            .arg(qt.lineNumber())
            .arg(qt.columnNumber());
    return name + (cdataOnly ? "\n #cdata-section=" : "\n #text=") + text;
}

// Qt gets a long text in pieces; what it reads is the same as from the whole
// document, and so is the place of a fault on the line of a long text,
// wherever a piece ends among references, multi-byte characters, CR LF and
// "]".
TEST(XmlReader, LongTextsReadAsTheyAreWrittenAndFaultsKeepTheirPlace)
{
    // mixed holds "]]" without ">", CR LF, entity and character references, two- and four-byte
    // UTF-8 and a trailing "]". It is repeated so that Qt delivers it in several pieces.
    const QByteArray mixed = QByteArray("ab]]c\r\n&amp;\xc3\xa9\xf0\x9f\x98\x80&#233;x]").repeated(12000);
    const QByteArray cdata = QByteArray("a]]b\xe2\x82\xac]\r\n").repeated(20000);
    const QByteArray latin = QByteArray("caf\xe9 &lt;\r\n").repeated(20000);
    const QByteArray line = QByteArray("x&amp;\xc3\xa9\xf0\x9f\x98\x80]").repeated(20000); // no line break
    // Padding by 0 to 7 bytes moves where each piece ends relative to the multi-byte characters
    // and references.
    for (int pad = 0; pad < 8; ++pad) {
        const QByteArray lead(pad, 'p');
        // The first four documents are valid. The rest fail on a stray end tag, "]]>" in text,
        // "&#0;", or an unterminated reference, and the "line" ones keep the fault on a single
        // very long line.
        const QByteArray documents[] = {
            "<r>" + lead + mixed + "</r>",
            "<r>" + lead + mixed + "<![CDATA[" + cdata + "]]>" + mixed + "</r>",
            "<r><![CDATA[" + lead + cdata + "]]><![CDATA[" + cdata + "]]></r>",
            "<?xml version='1.0' encoding='windows-1252'?><r>" + lead + latin + "</r>",
            "<r>" + lead + mixed + "</b></r>",
            "<r>" + lead + mixed + "]]></r>",
            "<r>" + lead + mixed + "&#0;</r>",
            "<r>" + lead + line + "</b></r>",
            "<r><![CDATA[" + lead + line + "]]>" + line + "&bad</r>",
        };
        for (const QByteArray& xml : documents) {
            const QString expected = ByQtAlone(xml);
            // The reference result decides which helper runs: an error string means the load must
            // fail with that same message. EXPECT_TRUE keeps the huge strings out of the failure
            // output, and only their last 80 characters are printed.
            const QString read = expected.startsWith("doc.xml: ") ? ErrorOfLoad(xml) : Nodes(xml);
            EXPECT_TRUE(read == expected) << pad << ": " << read.right(80).toStdString() << "\n"
                                          << expected.right(80).toStdString();
        }
    }
}

TEST(XmlReader, ReadsEveryEncodingItDeclaresOrMarks)
{
    const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?><caf\u00e9>\u20ac 5</caf\u00e9>");
    QByteArray utf16 = "\xff\xfe";
    const QString utf16Text = text.arg("UTF-16");
    // Each UTF-16 code unit is two bytes, hence size() * 2, after the FF FE byte-order mark.
    utf16.append(reinterpret_cast<const char*>(utf16Text.utf16()), utf16Text.size() * 2);
    // The same document as UTF-8 with a byte-order mark, as UTF-16, and as single windows-1252
    // bytes must all read as café holding "€ 5".
    const QByteArray files[] = {
        "\xef\xbb\xbf" + text.arg("UTF-8").toUtf8(),
        utf16,
        "<?xml version=\"1.0\" encoding=\"windows-1252\"?><caf\xe9>\x80 5</caf\xe9>",
    };
    for (const QByteArray& file : files)
        EXPECT_EQ(Nodes(file), QStringLiteral("caf\u00e9\n #text=\u20ac 5")) << file.toHex().toStdString();
}

} // namespace
