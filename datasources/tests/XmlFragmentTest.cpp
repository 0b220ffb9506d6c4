// Runs of an XML file read as documents of their own: where a record's start
// tag lies, the tags around a run, the run's line breaks, and runs that do
// not start at a record, which must fail to read.
#include "dsXmlFragment.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vornal;

namespace {

class XmlFragmentTest : public ::testing::Test {
protected:
    QString Write(const QByteArray& bytes)
    {
        const QString path = dir.filePath(QStringLiteral("doc.xml"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }

    // Each node of a document as "name=text" or "name" with its depth as
    // indentation, and the line it ends on.
    static QStringList Nodes(QIODevice& device)
    {
        TXmlNodeReader reader(device, QStringLiteral("doc.xml"));
        QStringList nodes;
        for (TXmlNodeReader::Token token; (token = reader.Next()) != TXmlNodeReader::xtDone;)
            if (token == TXmlNodeReader::xtNode)
                nodes << QString(reader.Depth(), u' ') + reader.Name() +
                             (reader.Kind() == xnkElement ? QString() : u'=' + reader.Text()) + u'@' +
                             QString::number(reader.Line());
        return nodes;
    }

    QTemporaryDir dir;
};

TEST_F(XmlFragmentTest, StartTagsAreFoundByNameInAnyCaseAcrossBlocks)
{
    const struct {
        const char* name;
        QByteArray bytes;
        qint64 from;
        qint64 at; // -1: none, the file's size
    } cases[] = {
        {"the first", "<r><n id='1'/><n/></r>", 0, 3},
        {"from an offset", "<r><n id='1'/><n/></r>", 4, 14},
        {"other case", "<r>\n<N\tid='1'/></r>", 0, 4},
        {"a longer name passed over", "<r><nx/><n/></r>", 0, 8},
        {"a name ending the file", "<r><n", 0, -1},
        {"an end tag is none", "<r></n></r>", 0, -1},
        {"none", "<r><m/></r>", 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile file(Write(c.bytes));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(FindStartTag(file, "n", c.from), c.at < 0 ? c.bytes.size() : c.at);
    }
    // A tag that a block of the search cuts off is found whole in the next.
    for (const qint64 pad : {65530, 65533, 65534, 65535, 65536, 65537}) {
        SCOPED_TRACE(pad);
        QFile file(Write(QByteArray(pad, 'a') + "<na><n>"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(FindStartTag(file, "n", 0), pad + 4);
    }
}

// A run from one record's start tag to the next's reads as the records in the
// file do, inside the root and the namespaces it declares, and counts the
// line breaks of the run as a reader counts them.
TEST_F(XmlFragmentTest, ARunBetweenRecordsReadsAsTheFileDoes)
{
    const QByteArray xml = "<?xml version=\"1.0\"?>\r\n<doc><p:r xmlns:p=\"urn:a&quot;&lt;&#9;b\" xmlns=\"urn:d\">\r\n"
                           "<p:n id=\"1\"><v>1</v></p:n>\r<p:n id=\"2\">\r\n<v>2\r\r\n</v>\n<!-- c\r-->\n</p:n>\r"
                           "\n<p:n id=\"3\"><v>3</v></p:n>\n</p:r></doc>\n";
    const QString path = Write(xml);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    std::vector<TXmlElementStart> around;
    {
        TXmlNodeReader reader(file, path);
        ASSERT_TRUE(FindNodeByPath(reader, QStringLiteral("/doc/P:R"), &around));
    }
    ASSERT_EQ(around.size(), 2u);
    const qint64 second = FindStartTag(file, "p:n", xml.indexOf("id=\"1\""));
    const qint64 third = FindStartTag(file, "P:N", second + 1);
    ASSERT_EQ(second, xml.indexOf("<p:n id=\"2\""));
    ASSERT_EQ(third, xml.indexOf("<p:n id=\"3\""));

    TXmlFragment fragment(path, XmlStartTags(around), second, third, XmlEndTags(around));
    const QStringList nodes = Nodes(fragment);
    EXPECT_EQ(nodes, QStringList({"doc@1", " p:r@1", "  p:n@1", "   v@2", "    #text=2\n\n@4", "   #comment= c\n@6"}));
    EXPECT_EQ(fragment.LineBreaks(), 7);

    // The same record in the file, on lines as many further on as the file
    // has line breaks before the run.
    file.seek(0);
    const QStringList whole = Nodes(file);
    const qsizetype at = whole.indexOf(QStringLiteral("  p:n@4"));
    ASSERT_GE(at, 0) << whole.join(u'|').toStdString();
    EXPECT_EQ(whole.mid(at, 4), QStringList({"  p:n@4", "   v@5", "    #text=2\n\n@7", "   #comment= c\n@9"}));
}

// A run that starts at a start tag inside a comment, a CDATA section, a
// processing instruction or a record cannot end where the records around it
// do: the run before it, or the run itself, fails to read.
TEST_F(XmlFragmentTest, ARunThatDoesNotStartAtARecordFailsToRead)
{
    const std::vector<TXmlElementStart> around{{QStringLiteral("r"), {}}};
    const QByteArray head = XmlStartTags(around);
    const QByteArray tail = XmlEndTags(around);
    EXPECT_EQ(head + tail, "<r></r>");
    const struct {
        const char* name;
        QByteArray bytes;
        const char* decoy; // a start tag that is no record of r
    } cases[] = {
        {"in a comment", "<r><n/><!-- <n/> --><n/></r>", "<n/> --"},
        {"in a CDATA section", "<r><n/><![CDATA[<n/>]]><n/></r>", "<n/>]]"},
        {"in a processing instruction", "<r><n/><?pi <n/>?><n/></r>", "<n/>?"},
        {"in a record", "<r><n><m><n/></m></n><n/></r>", "<n/></m"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Write(c.bytes);
        const qint64 first = c.bytes.indexOf("<n");
        const qint64 decoy = c.bytes.indexOf(c.decoy);
        const qint64 size = c.bytes.size();
        const auto reads = [&](qint64 from, qint64 to) {
            TXmlFragment fragment(path, from > 0 ? head : QByteArray(), from, to, to < size ? tail : QByteArray());
            try {
                Nodes(fragment);
                return true;
            } catch (const EXmlError&) {
                return false;
            }
        };
        EXPECT_TRUE(reads(first, size));
        EXPECT_FALSE(reads(first, decoy) && reads(decoy, size));
    }
}

// The namespaces of the tags around a run come back as they were declared,
// whatever characters they hold.
TEST_F(XmlFragmentTest, NamespacesAroundARunComeBackAsDeclared)
{
    const QString uri = QStringLiteral("urn:&<\"'\t\n\r> é");
    QXmlStreamNamespaceDeclarations declarations;
    declarations.append(QXmlStreamNamespaceDeclaration(QStringLiteral("p"), uri));
    declarations.append(QXmlStreamNamespaceDeclaration(QString(), QStringLiteral("urn:default")));
    const std::vector<TXmlElementStart> around{{QStringLiteral("p:r"), declarations}};
    QXmlStreamReader xml(XmlStartTags(around) + "<p:n/><n/>" + XmlEndTags(around));
    QStringList read;
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement)
            read << xml.qualifiedName().toString() + u'=' + xml.namespaceUri().toString();
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(read, QStringList({"p:r=" + uri, "p:n=" + uri, "n=urn:default"}));
}

} // namespace
