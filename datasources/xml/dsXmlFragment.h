#pragma once
// A run of a UTF-8 XML file's bytes read as a document of its own: the start
// tags of the elements around the run, the run, then their end tags. Where
// the run starts and ends between two children of the innermost element,
// the fragment reads as that stretch of the file would.
#include "dsXmlReader.h"

#include <QFile>

#include <vector>

namespace vornal {

class TXmlFragment : public QIODevice {
public:
    // The bytes from to to of the file, with head before them and tail
    // after; EXmlError when the file cannot be opened.
    TXmlFragment(const QString& fileName, QByteArray head, qint64 from, qint64 to, QByteArray tail);

    bool isSequential() const override { return true; }
    bool atEnd() const override;

    // The line breaks in the file's bytes read so far, counted as a reader
    // counts them: a CR LF once, a CR or an LF alone once.
    qint64 LineBreaks() const { return lineBreaks_; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    void Count(const char* bytes, qint64 size);

    QFile file_;
    QByteArray head_;
    QByteArray tail_;
    qint64 headAt_ = 0;
    qint64 left_; // of the file's bytes
    qint64 tailAt_ = 0;
    qint64 lineBreaks_ = 0;
    bool afterCr_ = false;
};

// The start tags of elements, outermost first, each declaring its own
// namespaces; and their end tags, innermost first. No line breaks.
QByteArray XmlStartTags(const std::vector<TXmlElementStart>& elements);
QByteArray XmlEndTags(const std::vector<TXmlElementStart>& elements);

// Where the first start tag of an element named name (ASCII letters in any
// case) lies at or after from; the file's size when none does. Tags in
// comments, CDATA sections or values are found too.
qint64 FindStartTag(QFile& file, QByteArrayView name, qint64 from);

} // namespace vornal
