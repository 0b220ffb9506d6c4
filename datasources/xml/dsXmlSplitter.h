#pragma once
// An XML document as it is, read through a filter that breaks long character
// data for Qt's reader: QXmlStreamReader holds a whole text before it hands
// it over, so every kXmlSplitBytes bytes a text gets an empty CDATA section
// (inside a CDATA section: "]]><![CDATA["), and Qt hands it over in pieces.
// The text Qt reports is the same, only cut into more tokens.
//
// A break never falls inside a reference, a multi-byte character, after a
// CR (Qt joins CR LF) or after "]" (it would hide or make a "]]>"), nor in a
// run of white space alone. Documents in an encoding other than UTF-8 or an
// ASCII-based single-byte one pass unbroken.
#include <QByteArray>
#include <QIODevice>

#include <memory>
#include <vector>

namespace vornal {

constexpr qint64 kXmlSplitBytes = 1 << 16;

// Bytes read before the encoding is decided: room for an XML declaration.
constexpr qsizetype kXmlHeadBytes = 1024;

enum class TXmlHeadEncoding { Utf8, SingleByte, Other };

// The encoding a document's first bytes give it: UTF-8 for a UTF-8 mark, or
// for no other mark and a declaration that names UTF-8 or no encoding; an
// ASCII-based single-byte one when the declaration names one; Other for
// anything else, and when the declaration does not end within head.
TXmlHeadEncoding XmlHeadEncoding(const QByteArray& head);

class TXmlSplitter : public QIODevice {
public:
    // Reads source from its current position; source stays open.
    explicit TXmlSplitter(QIODevice& source);
    ~TXmlSplitter() override;

    // Reads and breaks the document on a thread of its own, a few blocks
    // ahead of what is read from this device; source is then this device's
    // alone until StopReadingAhead. Without a thread to be had, it is read
    // on the reader's thread as before.
    void StartReadingAhead();
    // Ends reading ahead (what was read ahead is still read from this device).
    void StopReadingAhead() const;

    bool isSequential() const override { return true; }
    bool atEnd() const override;
    qint64 bytesAvailable() const override;

    // The characters the breaks add between the character offsets from and
    // to of what Qt reads (Qt's count: UTF-16 units, without a BOM), so
    // that a column Qt names can be told as the document's. Ends reading ahead.
    qint64 AddedBetween(qint64 from, qint64 to) const;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    enum State { sDetect, sContent, sReference, sMarkup, sTag, sQuoted, sUntil, sDoctype, sPass };
    enum Counting { cUtf8, cBytes };

    struct Ahead;

    // The next block of the document with its breaks; empty at its end.
    QByteArray NextBlock();
    // The thread reading ahead, and what readData takes from it.
    void ReadAhead();
    QByteArray TakeAhead();
    void Decide();
    // Passes bytes on, a break added wherever one falls; only the breaks copy them.
    void Scan(const QByteArray& bytes);
    // The byte at (in the bytes Scan passes on) moves the state on.
    void Take(const char* at);
    // Passes over the bytes from p on that change no state but a text's run:
    // where the next byte Take must see lies.
    const char* PlainRun(const char* p, const char* end);
    // Adds text before the byte at.
    void Split(const char* at, const char* text);
    // Counts the characters passed on up to the byte at.
    void CountTo(const char* at);
    // A break may fall before b.
    bool MayBreakBefore(char b) const;

    QIODevice& source_;
    QByteArray head_; // the bytes read before the encoding is known
    QByteArray out_;   // what Scan passes on
    QByteArray block_; // what readData hands out
    qsizetype blockAt_ = 0;
    std::unique_ptr<Ahead> ahead_;
    bool sourceDone_ = false;
    State state_ = sDetect;
    Counting counting_ = cUtf8;
    qint64 characters_ = 0; // Qt's count of the characters passed on
    std::vector<qint64> breaks_; // where each break starts, by that count
    // While Scan runs: the bytes counted and those passed on so far.
    const char* counted_ = nullptr;
    const char* passed_ = nullptr;
    // Character data since the last markup that ends a text.
    qint64 run_ = 0;
    bool significant_ = false;
    bool inCData_ = false;
    char previous_ = 0; // the byte before the one Take is given
    // sMarkup: the bytes after "<"; sUntil: its end and the state after it;
    // sQuoted: the quote and the state after it.
    QByteArray markup_;
    QByteArray until_;
    State after_ = sContent;
    char quote_ = 0;
    int doctypeDepth_ = 0;
};

} // namespace vornal
