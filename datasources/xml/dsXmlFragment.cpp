/*
 * Serves a byte range of a file as a sequential read-only device framed by head and tail bytes the
 * caller gives, counting the line breaks in the file part as it goes; it also builds the framing
 * tags and finds where an element's start tag lies. readData hands out the head, then the file
 * bytes, then the tail, each call from one part only. Count carries a CR that ends one read into
 * the next, so a CR LF cut by a read's edge counts once. FindStartTag scans the file in blocks
 * that overlap, so a tag across a block edge is still found.
 */
#include "dsXmlFragment.h"

#include "dsXmlTree.h"

#include <algorithm>
#include <cstring>

namespace vornal {

namespace {

// Bytes read per step of FindStartTag; a name whose tag would not fit in one block is not searched
// for at all.
constexpr qint64 kSearchBlock = 1 << 16;

// An attribute value's characters as a reader gives them back.
QByteArray EscapeAttribute(QStringView value)
{
    QByteArray escaped;
    // Tab, LF and CR become character references because a reader turns them into spaces where
    // they stand literally in an attribute value.
    for (const QChar c : value)
        switch (c.unicode()) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\t': escaped += "&#9;"; break;
        case '\n': escaped += "&#10;"; break;
        case '\r': escaped += "&#13;"; break;
        default: escaped += QStringView(&c, 1).toUtf8();
        }
    return escaped;
}

bool EndsName(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == '>';
}

bool SameLetters(const char* at, QByteArrayView name)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char a = at[i];
        const char b = name[i];
        // Setting bit 0x20 lowercases an ASCII capital, so 'R' (0x52) gives 'r' (0x72); bytes that
        // are not letters must match exactly.
        const char lower = char(a | 0x20);
        if (a != b && !(lower >= 'a' && lower <= 'z' && lower == char(b | 0x20)))
            return false;
    }
    return true;
}

} // namespace

TXmlFragment::TXmlFragment(const QString& fileName, QByteArray head, qint64 from, qint64 to, QByteArray tail)
    : file_(fileName), head_(std::move(head)), tail_(std::move(tail)), left_(to - from)
{
    OpenXmlFile(file_);
    if (!file_.seek(from))
        throw EXmlError(QStringLiteral("Cannot read file \"%1\": %2").arg(fileName, file_.errorString()));
    open(QIODevice::ReadOnly);
}

bool TXmlFragment::atEnd() const
{
    return headAt_ == head_.size() && left_ == 0 && tailAt_ == tail_.size() && QIODevice::atEnd();
}

qint64 TXmlFragment::readData(char* data, qint64 maxSize)
{
    if (headAt_ < head_.size()) {
        const qint64 n = std::min(maxSize, head_.size() - headAt_);
        std::memcpy(data, head_.constData() + headAt_, n);
        headAt_ += n;
        return n;
    }
    // A read that gives nothing while file bytes are still due means the file ended early or
    // failed, and it is reported as an error, not as the end.
    if (left_ > 0) {
        const qint64 n = file_.read(data, std::min(maxSize, left_));
        if (n <= 0) {
            setErrorString(file_.errorString());
            return -1;
        }
        Count(data, n);
        left_ -= n;
        return n;
    }
    const qint64 n = std::min(maxSize, tail_.size() - tailAt_);
    std::memcpy(data, tail_.constData() + tailAt_, n);
    tailAt_ += n;
    return n;
}

void TXmlFragment::Count(const char* bytes, qint64 size)
{
    const char* end = bytes + size;
    // Fast path: with no CR in these bytes and none just before them, each LF is one break.
    // Otherwise, for example, "a CR LF b CR c LF" counts the CR, skips the LF after it, then
    // counts the lone CR and the lone LF, 3 in all.
    if (!std::memchr(bytes, '\r', size) && !afterCr_) {
        lineBreaks_ += std::count(bytes, end, '\n');
        return;
    }
    for (const char* p = bytes; p < end; ++p) {
        if (*p == '\n' && !afterCr_)
            ++lineBreaks_;
        else if (*p == '\r')
            ++lineBreaks_;
        afterCr_ = *p == '\r';
    }
}

QByteArray XmlStartTags(const std::vector<TXmlElementStart>& elements)
{
    QByteArray tags;
    for (const TXmlElementStart& element : elements) {
        tags += '<' + element.name.toUtf8();
        for (const QXmlStreamNamespaceDeclaration& declaration : element.namespaces) {
            tags += " xmlns";
            if (!declaration.prefix().isEmpty())
                tags += ':' + declaration.prefix().toUtf8();
            tags += "=\"" + EscapeAttribute(declaration.namespaceUri()) + '"';
        }
        tags += '>';
    }
    return tags;
}

QByteArray XmlEndTags(const std::vector<TXmlElementStart>& elements)
{
    QByteArray tags;
    for (auto element = elements.rbegin(); element != elements.rend(); ++element)
        tags += "</" + element->name.toUtf8() + '>';
    return tags;
}

qint64 FindStartTag(QFile& file, QByteArrayView name, qint64 from)
{
    const qint64 size = file.size();
    // "<", the name and the byte that ends it.
    const qint64 tagSize = name.size() + 2;
    if (name.isEmpty() || tagSize > kSearchBlock)
        return size;
    // Each step moves on to the byte after last, so blocks overlap by tagSize - 1 bytes and a tag
    // cut by a block's end is whole in the next. Example: "row" gives tagSize 5, a full block
    // holds candidates at offsets 0 to 65531, and the next block starts 65532 bytes on.
    for (qint64 at = from; at + tagSize <= size;) {
        if (!file.seek(at))
            return size;
        const QByteArray block = file.read(kSearchBlock);
        if (block.size() < tagSize)
            return size;
        const char* begin = block.constData();
        const char* last = begin + block.size() - tagSize; // the last "<" whose tag the block holds
        const char* p = begin;
        while (p <= last && (p = static_cast<const char*>(std::memchr(p, '<', last - p + 1)))) {
            // The byte after the name must end it, so a search for "row" passes over "<rows>".
            if (SameLetters(p + 1, name) && EndsName(p[tagSize - 1]))
                return at + (p - begin);
            ++p;
        }
        at += last - begin + 1;
    }
    return size;
}

} // namespace vornal
