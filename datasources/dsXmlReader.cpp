/*
 * Wraps a QXmlStreamReader in a node reader that gives elements, comments, processing instructions
 * and runs of text one at a time, with end tokens and a depth count. It also finds a node by a
 * simple slash path. Any parse error, entity declaration or entity reference throws with the file
 * name, line and column. Next is the step everything else builds on: SkipElement and ReadToEnd
 * loop over it, and FindNodeByPath uses both to pass over what does not match.
 */
#include "dsXmlReader.h"

#include <QStringList>

namespace vornal {

TXmlNodeReader::TXmlNodeReader(QIODevice& device, const QString& fileName) : xml_(&device), fileName_(fileName) {}

void TXmlNodeReader::Fail(const QString& message) const
{
    throw EXmlError(QStringLiteral("%1: %2 (line %3, column %4)")
                        .arg(fileName_, message)
                        .arg(xml_.lineNumber())
                        .arg(xml_.columnNumber()));
}

void TXmlNodeReader::CheckDeclarations()
{
    if (!xml_.entityDeclarations().isEmpty())
        Fail(QStringLiteral("Entity declarations are not supported."));
}

QXmlStreamReader::TokenType TXmlNodeReader::NextToken()
{
    for (;;) {
        // A parse error is checked before the token type, so a broken document throws and is not
        // read as an end.
        const QXmlStreamReader::TokenType token = xml_.readNext();
        if (xml_.hasError())
            Fail(xml_.errorString());
        switch (token) {
        // A DTD is accepted only when it declares no entities; the start of the document and any
        // token not listed are passed over.
        case QXmlStreamReader::DTD: CheckDeclarations(); break;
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
    // An element counts as entered only at the next call, so a node and the end of its element are
    // both reported at the node's own depth; SkipElement relies on this.
    if (enter_) {
        ++depth_;
        enter_ = false;
    }
    for (;;) {
        // A run of text reads one token past its end; that token is kept and handled on the next
        // pass instead of reading on.
        QXmlStreamReader::TokenType token = pending_ ? xml_.tokenType() : NextToken();
        pending_ = false;
        line_ = xml_.lineNumber();
        attributes_.clear();
        text_.clear();
        switch (token) {
        case QXmlStreamReader::StartElement:
            kind_ = xnkElement;
            name_ = xml_.qualifiedName().toString();
            attributes_ = xml_.attributes();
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
                // CDATA always counts, while plain text counts only when it is not all whitespace.
                // Indentation between elements thus gives no node, and a run that mixes text with
                // CDATA is named #text.
                significant = significant || xml_.isCDATA() || !xml_.isWhitespace();
                cdataOnly = cdataOnly && xml_.isCDATA();
                text_ += xml_.text();
                token = NextToken();
            } while (token == QXmlStreamReader::Characters);
            pending_ = true;
            if (!significant)
                continue;
            kind_ = xnkText;
            name_ = cdataOnly ? QStringLiteral("#cdata-section") : QStringLiteral("#text");
            return xtNode;
        }
        default:
            // The end of the document makes every later call return xtDone at once.
            done_ = true;
            return xtDone;
        }
    }
}

void TXmlNodeReader::SkipElement()
{
    // Called right after an element node, this reads up to that element's end, or up to the end of
    // the document.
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
    // A path that does not start with '/' gives an empty part and is left as it is; "/a/b" gives
    // the part "a" and leaves "/b".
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

bool FindNodeByPath(TXmlNodeReader& reader, QString Path)
{
    QStringList steps;
    while (Path.startsWith(u'/')) {
        QString part;
        NextPathPart(Path, part);
        steps << part;
    }
    if (steps.isEmpty()) {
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
        // Names are compared without regard to case, against the qualified name, prefix included.
        if (reader.Name().compare(steps[matched], Qt::CaseInsensitive) != 0) {
            if (element)
                reader.SkipElement();
            continue;
        }
        if (++matched == steps.size())
            return true;
        // A matching comment or text has no children, so a further step cannot match below it.
        if (!element) {
            reader.ReadToEnd();
            return false;
        }
    }
}

QString LastPathPart(const QString& path)
{
    // With no slash, lastIndexOf gives -1 and the whole path is returned.
    return path.mid(path.lastIndexOf(u'/') + 1);
}

} // namespace vornal
