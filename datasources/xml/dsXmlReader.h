#pragma once
// XML files read in one streaming pass, as a sequence of nodes: elements (a
// start with the attributes, and an end), texts (adjacent character data and
// CDATA sections make one text; a run of white space alone makes none),
// comments and processing instructions. No document is built, so a reader
// may run on any thread and holds only the open elements.
//
// A document whose DOCTYPE declares an entity, or that refers to an entity
// nothing declares, is refused; character references and the five
// predefined entities are read. Every error names the file, the line and
// the column.
#include "Exception.h"
#include "dsXmlSplitter.h"

#include <QString>
#include <QXmlStreamAttributes>
#include <QXmlStreamReader>

#include <vector>

class QIODevice;

namespace vornal {

class EXmlError : public Exception {
public:
    using Exception::Exception;
};

enum TXmlNodeKind { xnkElement, xnkText, xnkComment, xnkInstruction };

class TXmlNodeReader {
public:
    enum Token { xtNode, xtEnd, xtDone };

    // fileName names the document in messages.
    TXmlNodeReader(QIODevice& device, const QString& fileName);

    // Elements nest at most this deep; one deeper fails with "Nesting too deep".
    static constexpr int kMaxDepth = 256;
    // Texts are cut to at most limit characters while they are read (0, the
    // default: kept whole); Qt's reader gets them in pieces, so a huge text
    // never stands in memory.
    void SetTextLimit(qsizetype limit) { textLimit_ = limit; }

    // The next node, or the end of the open element (xtEnd), or xtDone at
    // the document's end. EXmlError for anything that is not well formed.
    Token Next();

    // The node Next gave: its kind, its name (an element's, "#text" or
    // "#cdata-section" for a text made of CDATA only, "#comment", a
    // processing instruction's target), its text (a text's or a comment's)
    // and an element's attributes.
    TXmlNodeKind Kind() const { return kind_; }
    const QString& Name() const { return name_; }
    const QString& Text() const { return text_; }
    const QXmlStreamAttributes& Attributes() const { return attributes_; }
    // The namespaces an element's node declares.
    QXmlStreamNamespaceDeclarations NamespaceDeclarations() const { return xml_.namespaceDeclarations(); }
    // Open elements around the node (0 at the document's top level); at
    // xtEnd, those around the element that ended.
    int Depth() const { return depth_; }
    // The line where the node ends (for an element, where its start tag ends).
    qint64 Line() const { return line_; }
    // The DOCTYPE read so far has an internal subset, whose declarations may
    // give attributes defaults and normalise their values.
    bool HasInternalSubset() const { return internalSubset_; }

    // Reads the document on a thread of its own, a few blocks ahead of the
    // nodes; the device is then the reader's alone.
    void ReadAhead() { splitter_.StartReadingAhead(); }

    // After an element's node: reads on to its end.
    void SkipElement();
    // Reads on to the document's end, so that a fault anywhere is reported.
    void ReadToEnd();

    [[noreturn]] void Fail(const QString& message) const;
    [[noreturn]] void FailAt(const QString& message, qint64 line, qint64 column) const;

private:
    // Empties the text, keeping its buffer unless another holds it.
    void ClearText();
    // An element's name, kept for the next elements of that name.
    const QString& ElementName(QStringView name);
    // The next token of Qt's reader that makes a node or ends one.
    QXmlStreamReader::TokenType NextToken();
    void CheckDeclarations();

    // Qt's error, at the place of the fault where Qt names another.
    [[noreturn]] void FailOnError();
    // Qt's column, without what the splitter added to the line.
    qint64 Column() const;

    QIODevice& device_;
    TXmlSplitter splitter_;
    QXmlStreamReader xml_;
    QString fileName_;
    TXmlNodeKind kind_ = xnkElement;
    QString name_;
    QString text_;
    QXmlStreamAttributes attributes_;
    int depth_ = 0;
    qint64 line_ = 0;
    // A token read ahead while joining a text, handed out next.
    bool pending_ = false;
    // The element just reported, entered by the next call.
    bool enter_ = false;
    bool done_ = false;
    bool internalSubset_ = false;
    qsizetype textLimit_ = 0;
    // The first element names met; other_ holds a name beyond them.
    static constexpr size_t kKeptNames = 32;
    std::vector<QString> names_;
    QString other_;
};

// Path: "/" then a name, then "/" and the rest of the path. Takes the first
// name into Part and leaves the rest (from its "/") in Path; Part empty when
// Path does not start with "/".
void NextPathPart(QString& Path, QString& Part);

// An element as its start tag gives it to what it holds.
struct TXmlElementStart {
    QString name;
    QXmlStreamNamespaceDeclarations namespaces;
};

// Reads from the document's top level on to the node Path leads to, taking
// at each step the first node of that name (ignoring case) among the
// current node's children; the reader then stands on it. False, with the
// document read to its end, when a step finds nothing or Path is empty or
// does not start with "/". With steps, each element stepped into, the last
// node included when it is one, is added to it.
bool FindNodeByPath(TXmlNodeReader& reader, QString Path, std::vector<TXmlElementStart>* steps = nullptr);

// The part of a path after its last "/" (all of it without one).
QString LastPathPart(const QString& path);

} // namespace vornal
