/*
 * Turns the tokens of Qt's stream reader into the node sequence callers walk, and reports each
 * fault at a place in the file. Qt's reader reads through a splitter around the device, so columns
 * are corrected for what the splitter inserts, and an encoding fault is located again by
 * rescanning the device itself. Next joins adjacent text tokens, keeping the token that ended them
 * for the following call, and raises the depth for an element only on the call after its node.
 * FindNodeByPath walks path names with Next and SkipElement.
 */
#include "dsXmlReader.h"

#include <QStringList>

namespace vornal {

namespace {

// The line and column of the first byte of device that is not UTF-8, the
// column counting the characters before it on its line from 1; false when
// every byte is. The device is read from its start.
bool FirstInvalidUtf8(QIODevice& device, qint64& line, qint64& column)
{
    // Only a seekable device can be rewound; otherwise the caller keeps Qt's place.
    if (device.isSequential() || !device.seek(0))
        return false;
    line = 1;
    column = 1;
    int pending = 0; // continuation bytes the character still needs
    while (!device.atEnd()) {
        const QByteArray block = device.read(1 << 16);
        if (block.isEmpty())
            return false;
        for (const char b : block) {
            const auto c = uchar(b);
            // Example: "ab", then byte 0xC3, then "x": a, b and the lead byte take columns 1 to 3,
            // the column reaches 4, then x breaks the character and the column goes back to 3, the
            // lead byte's.
            if (pending > 0) {
                if ((c & 0xC0) != 0x80) {
                    --column; // the character it breaks
                    return true;
                }
                --pending;
                continue;
            }
            if (c < 0x80) {
                if (c == '\n') {
                    ++line;
                    column = 0;
                }
            } else if (c >= 0xC2 && c <= 0xDF) {
                pending = 1;
            } else if (c >= 0xE0 && c <= 0xEF) {
                pending = 2;
            } else if (c >= 0xF0 && c <= 0xF4) {
                pending = 3;
            } else {
                // A stray continuation byte, or a lead byte no character starts with, fails at its
                // own column.
                return true;
            }
            ++column;
        }
    }
    return false;
}

} // namespace

TXmlNodeReader::TXmlNodeReader(QIODevice& device, const QString& fileName)
    : device_(device), splitter_(device), xml_(&splitter_), fileName_(fileName)
{
}

qint64 TXmlNodeReader::Column() const
{
    const qint64 at = xml_.characterOffset();
    // Qt's column includes the markers the splitter inserted on this line, and at minus Qt's
    // column is taken as the line's start. Example: column 5000 with one 12-character marker since
    // the line's start gives 4988.
    return xml_.columnNumber() - splitter_.AddedBetween(at - xml_.columnNumber(), at);
}

void TXmlNodeReader::Fail(const QString& message) const
{
    FailAt(message, xml_.lineNumber(), Column());
}

void TXmlNodeReader::FailAt(const QString& message, qint64 line, qint64 column) const
{
    throw EXmlError(QStringLiteral("%1: %2 (line %3, column %4)").arg(fileName_, message).arg(line).arg(column));
}

void TXmlNodeReader::FailOnError()
{
    // Stopped first, so the reading thread no longer reads the device that FirstInvalidUtf8
    // rewinds.
    splitter_.StopReadingAhead();
    // Qt finds a bad byte a block after the place it names.
    const QString encoding = xml_.documentEncoding().toString();
    qint64 line = 0;
    qint64 column = 0;
    // Only a UTF-8 document whose fault Qt describes as an encoding one is rescanned; the device
    // holds the file's own bytes, without the splitter's markers.
    if (xml_.error() == QXmlStreamReader::NotWellFormedError &&
        (encoding.isEmpty() || encoding.compare(u"UTF-8", Qt::CaseInsensitive) == 0) &&
        xml_.errorString().contains(u"encoded") && FirstInvalidUtf8(device_, line, column))
        FailAt(xml_.errorString(), line, column);
    Fail(xml_.errorString());
}

void TXmlNodeReader::CheckDeclarations()
{
    if (xml_.entityDeclarations().isEmpty())
        return;
    // The first declaration's place, counted back from the end of the DOCTYPE.
    const QString message = QStringLiteral("Entity declarations are not supported.");
    // The DTD token's text is the whole DOCTYPE, and Qt's line and column stand at its end.
    const QStringView dtd = xml_.text();
    const qsizetype at = dtd.indexOf(QLatin1StringView("<!ENTITY"));
    if (at < 0)
        Fail(message);
    const qsizetype after = dtd.sliced(at).count(u'\n');
    const qsizetype lineStart = dtd.first(at).lastIndexOf(u'\n');
    // With no line break after the declaration, it lies on the DOCTYPE's last line: back from the
    // end column by the characters from it to the end.
    if (after == 0)
        FailAt(message, xml_.lineNumber(), Column() - (dtd.size() - at) + 1);
    // Otherwise its line is the end line less the breaks after it, and its column the characters
    // since the break before it: "<!DOCTYPE a [", LF, "<!ENTITY" has at 14 and the break at 13, so
    // column 1.
    if (lineStart >= 0)
        FailAt(message, xml_.lineNumber() - after, at - lineStart);
    Fail(message);
}

void TXmlNodeReader::ClearText()
{
    // resize(0) on a shared string would copy it first, so a shared one is let go instead.
    if (text_.isDetached())
        text_.resize(0);
    else
        text_.clear();
}

const QString& TXmlNodeReader::ElementName(QStringView name)
{
    // Returning a kept string lets name_ share its data instead of allocating one per element; the
    // size test rejects most names before any characters are compared.
    for (const QString& known : names_)
        if (known.size() == name.size() && known == name)
            return known;
    if (names_.size() < kKeptNames) {
        names_.push_back(name.toString());
        return names_.back();
    }
    other_ = name.toString();
    return other_;
}

QXmlStreamReader::TokenType TXmlNodeReader::NextToken()
{
    for (;;) {
        const QXmlStreamReader::TokenType token = xml_.readNext();
        if (xml_.hasError())
            FailOnError();
        switch (token) {
        case QXmlStreamReader::DTD:
            CheckDeclarations();
            internalSubset_ = internalSubset_ || xml_.text().contains(u'[');
            break;
        case QXmlStreamReader::EntityReference:
            Fail(QStringLiteral("Entity '%1' is not declared.").arg(xml_.name().toString()));
        case QXmlStreamReader::StartElement:
        case QXmlStreamReader::EndElement:
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
        case QXmlStreamReader::EndDocument: return token;
        default: break;
        }
    }
}

TXmlNodeReader::Token TXmlNodeReader::Next()
{
    if (done_)
        return xtDone;
    if (enter_) {
        // The depth rises only now, so Depth() at an element's node counts the elements around it,
        // not the element itself.
        ++depth_;
        enter_ = false;
    }
    for (;;) {
        // Released before Qt's reader moves on, which then keeps its buffers
        // (clear() would give this copy a buffer of its own).
        if (!attributes_.isEmpty())
            attributes_ = QXmlStreamAttributes();
        if (!text_.isEmpty())
            ClearText();
        QXmlStreamReader::TokenType token = pending_ ? xml_.tokenType() : NextToken();
        pending_ = false;
        line_ = xml_.lineNumber();
        switch (token) {
        case QXmlStreamReader::StartElement:
            // With kMaxDepth elements already open, one more start fails.
            if (depth_ >= kMaxDepth)
                Fail(QStringLiteral("Nesting too deep"));
            kind_ = xnkElement;
            name_ = ElementName(xml_.qualifiedName());
            if (QXmlStreamAttributes attributes = xml_.attributes(); !attributes.isEmpty())
                attributes_ = std::move(attributes);
            enter_ = true;
            return xtNode;
        case QXmlStreamReader::EndElement:
            --depth_;
            return xtEnd;
        case QXmlStreamReader::Comment:
            kind_ = xnkComment;
            name_ = QStringLiteral("#comment");
            text_ = xml_.text().toString();
            return xtNode;
        case QXmlStreamReader::ProcessingInstruction:
            kind_ = xnkInstruction;
            name_ = xml_.processingInstructionTarget().toString();
            text_ = xml_.processingInstructionData().toString();
            return xtNode;
        case QXmlStreamReader::Characters: {
            // Joins the run up to the next token that is not text.
            bool significant = false;
            bool cdataOnly = true;
            do {
                significant = significant || xml_.isCDATA() || !xml_.isWhitespace();
                cdataOnly = cdataOnly && xml_.isCDATA();
                if (textLimit_ == 0)
                    text_ += xml_.text();
                else if (text_.size() < textLimit_)
                    text_ += xml_.text().left(textLimit_ - text_.size());
                token = NextToken();
            } while (token == QXmlStreamReader::Characters);
            pending_ = true;
            // A run of white space alone yields no node, and the loop goes on with the pending
            // token.
            if (!significant)
                continue;
            kind_ = xnkText;
            name_ = cdataOnly ? QStringLiteral("#cdata-section") : QStringLiteral("#text");
            return xtNode;
        }
        default:
            // Only EndDocument reaches here; done_ then makes later calls return xtDone at once.
            done_ = true;
            return xtDone;
        }
    }
}

void TXmlNodeReader::SkipElement()
{
    // Called right after the element's node, depth_ does not yet include the element, and only its
    // own end brings depth_ back to this value. Example: an element at depth 2 enters to 3 on the
    // next call, and its end returns it to 2.
    const int depth = depth_;
    for (;;) {
        const Token token = Next();
        if (token == xtDone || (token == xtEnd && depth_ == depth))
            return;
    }
}

void TXmlNodeReader::ReadToEnd()
{
    while (Next() != xtDone) {
    }
}

void NextPathPart(QString& Path, QString& Part)
{
    Part.clear();
    // Example: "/a/b" gives Part "a" and Path "/b"; "/a" gives Part "a" and an empty Path.
    if (!Path.startsWith(u'/'))
        return;
    const qsizetype next = Path.indexOf(u'/', 1);
    if (next < 0) {
        Part = Path.mid(1);
        Path.clear();
    } else {
        Part = Path.mid(1, next - 1);
        Path.remove(0, next);
    }
}

bool FindNodeByPath(TXmlNodeReader& reader, QString Path, std::vector<TXmlElementStart>* steps)
{
    QStringList names;
    while (Path.startsWith(u'/')) {
        QString part;
        NextPathPart(Path, part);
        names << part;
    }
    if (names.isEmpty()) {
        reader.ReadToEnd();
        return false;
    }
    // Nodes that do not match are passed over whole; an end met here is the
    // end of the node matched last, which had no child of the next name.
    int matched = 0;
    for (;;) {
        const TXmlNodeReader::Token token = reader.Next();
        if (token == TXmlNodeReader::xtDone)
            return false;
        if (token == TXmlNodeReader::xtEnd) {
            reader.ReadToEnd();
            return false;
        }
        const bool element = reader.Kind() == xnkElement;
        // Texts, comments and instructions compare by their node names too, so "#text" or
        // "#comment" can end a path.
        if (reader.Name().compare(names[matched], Qt::CaseInsensitive) != 0) {
            if (element)
                reader.SkipElement();
            continue;
        }
        if (steps && element)
            steps->push_back({reader.Name(), reader.NamespaceDeclarations()});
        if (++matched == names.size())
            return true;
        // Only an element can be stepped into, so a matching node of another kind before the
        // path's last name fails the search.
        if (!element) {
            reader.ReadToEnd();
            return false;
        }
    }
}

QString LastPathPart(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

} // namespace vornal
