/*
 * Passes a source device's bytes on to Qt's reader, except that once a run of text has reached
 * kXmlSplitBytes bytes an empty CDATA section is inserted into it, or, inside a CDATA section, the
 * section is closed and reopened, so the reader gets long texts in pieces. NextBlock reads chunks,
 * decides the encoding from the file's head, then runs Scan, a state machine over tags,
 * references, comments, the DOCTYPE and CDATA that puts breaks only in text content. breaks_
 * records where each insertion falls in the reader's characters, for AddedBetween. A thread may
 * run NextBlock ahead, handing blocks over through a bounded queue.
 */
#include "dsXmlSplitter.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <cstring>
#include <utility>

namespace vornal {

namespace {

// What a byte is to the plain runs.
enum : quint8 { kSpace = 1, kEndsText = 2, kEndsTag = 4 };
// kSpace marks XML white space, kEndsText the bytes that end a plain run of text, and kEndsTag the
// bytes that change state inside a tag.
constexpr std::array<quint8, 256> kByteKinds = [] {
    std::array<quint8, 256> kinds{};
    for (const char b : {' ', '\t', '\n', '\r'})
        kinds[uchar(b)] |= kSpace;
    for (const char b : {'<', '&'})
        kinds[uchar(b)] |= kEndsText;
    for (const char b : {'"', '\'', '>'})
        kinds[uchar(b)] |= kEndsTag;
    return kinds;
}();

bool Is(const char* p, quint8 kind)
{
    return kByteKinds[uchar(*p)] & kind;
}

// The encoding an XML declaration at the start of head names, empty without
// one; null when the declaration does not end within head.
QByteArray DeclaredEncoding(const QByteArray& head)
{
    if (!head.startsWith("<?xml"))
        return QByteArray("");
    const qsizetype end = head.indexOf("?>");
    if (end < 0)
        return {};
    static const QRegularExpression encoding(QStringLiteral("\\sencoding\\s*=\\s*[\"']([^\"']*)[\"']"));
    const QRegularExpressionMatch match = encoding.match(QString::fromLatin1(head.first(end)));
    return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray("");
}

bool IsSingleByteEncoding(const QByteArray& name)
{
    static const QRegularExpression singleByte(
        QStringLiteral("^(us-ascii|ascii|latin-?1|iso[-_]?8859-[0-9]+|windows-125[0-8]|cp125[0-8])$"),
        QRegularExpression::CaseInsensitiveOption);
    return singleByte.match(QString::fromLatin1(name)).hasMatch();
}

} // namespace

TXmlHeadEncoding XmlHeadEncoding(const QByteArray& head)
{
    if (head.startsWith("\xEF\xBB\xBF"))
        return TXmlHeadEncoding::Utf8;
    // A zero in either of the first two bytes points to a UTF-16 or UTF-32 file without a BOM.
    if (head.startsWith("\xFE\xFF") || head.startsWith("\xFF\xFE") ||
        (head.size() > 1 && (head[0] == 0 || head[1] == 0)))
        return TXmlHeadEncoding::Other;
    const QByteArray encoding = DeclaredEncoding(head);
    // A declaration cut off by the head's end leaves the encoding unknown, so the file is passed
    // through unsplit.
    if (encoding.isNull())
        return TXmlHeadEncoding::Other;
    if (IsSingleByteEncoding(encoding))
        return TXmlHeadEncoding::SingleByte;
    if (!encoding.isEmpty() && encoding.compare("UTF-8", Qt::CaseInsensitive) != 0)
        return TXmlHeadEncoding::Other;
    return TXmlHeadEncoding::Utf8;
}

// Blocks read ahead of the one being read.
constexpr size_t kBlocksAhead = 4;

// mutex guards blocks, done and stop; changed wakes the reading thread when room frees up or stop
// is set, and the taker when a block or the end arrives.
struct TXmlSplitter::Ahead {
    std::thread thread;
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::deque<QByteArray> blocks;
    bool done = false;
    bool stop = false;
};

TXmlSplitter::TXmlSplitter(QIODevice& source) : source_(source)
{
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

TXmlSplitter::~TXmlSplitter()
{
    // The thread calls into this object, so it must be joined before the members go.
    StopReadingAhead();
}

void TXmlSplitter::StartReadingAhead()
{
    if (ahead_)
        return;
    ahead_ = std::make_unique<Ahead>();
    try {
        ahead_->thread = std::thread([this] { ReadAhead(); });
    } catch (const std::system_error&) {
        // No thread to be had: the reader's own thread reads.
        ahead_.reset();
    }
}

void TXmlSplitter::StopReadingAhead() const
{
    if (!ahead_ || !ahead_->thread.joinable())
        return;
    {
        std::lock_guard lock(ahead_->mutex);
        ahead_->stop = true;
    }
    ahead_->changed.notify_all();
    ahead_->thread.join();
    // After the join nothing more arrives; done lets the taker hand out what is queued and then
    // meet the end.
    std::lock_guard lock(ahead_->mutex);
    ahead_->done = true;
}

void TXmlSplitter::ReadAhead()
{
    for (;;) {
        QByteArray block;
        try {
            block = NextBlock();
        } catch (...) {
            // Nothing more can be read: the reader meets the end.
        }
        const bool end = block.isEmpty();
        std::unique_lock lock(ahead_->mutex);
        // At most kBlocksAhead blocks wait; a block read while stop is set is dropped.
        ahead_->changed.wait(lock, [this] { return ahead_->stop || ahead_->blocks.size() < kBlocksAhead; });
        if (ahead_->stop)
            return;
        if (end)
            ahead_->done = true;
        else
            ahead_->blocks.push_back(std::move(block));
        lock.unlock();
        ahead_->changed.notify_all();
        if (end)
            return;
    }
}

QByteArray TXmlSplitter::TakeAhead()
{
    QByteArray block;
    {
        std::unique_lock lock(ahead_->mutex);
        ahead_->changed.wait(lock, [this] { return !ahead_->blocks.empty() || ahead_->done; });
        if (ahead_->blocks.empty())
            return {};
        block = std::move(ahead_->blocks.front());
        ahead_->blocks.pop_front();
    }
    ahead_->changed.notify_all();
    return block;
}

bool TXmlSplitter::atEnd() const
{
    if (blockAt_ < block_.size())
        return false;
    if (ahead_) {
        std::lock_guard lock(ahead_->mutex);
        return ahead_->blocks.empty() && ahead_->done;
    }
    return head_.isEmpty() && (sourceDone_ || source_.atEnd());
}

qint64 TXmlSplitter::bytesAvailable() const
{
    qint64 available = block_.size() - blockAt_;
    if (ahead_) {
        std::lock_guard lock(ahead_->mutex);
        for (const QByteArray& block : ahead_->blocks)
            available += block.size();
        return available;
    }
    return available + head_.size() + (sourceDone_ ? 0 : source_.bytesAvailable());
}

qint64 TXmlSplitter::AddedBetween(qint64 from, qint64 to) const
{
    // breaks_ is written by whichever thread runs NextBlock, so the reading thread is stopped
    // before breaks_ is read.
    StopReadingAhead();
    const auto first = std::lower_bound(breaks_.begin(), breaks_.end(), from);
    const auto last = std::lower_bound(first, breaks_.end(), to);
    // Both markers, "<![CDATA[]]>" and "]]><![CDATA[", are 12 characters, so each break at or
    // after from and before to adds 12.
    return qint64(last - first) * qint64(std::strlen("<![CDATA[]]>"));
}

qint64 TXmlSplitter::readData(char* data, qint64 maxSize)
{
    while (blockAt_ >= block_.size()) {
        blockAt_ = 0;
        block_ = ahead_ ? TakeAhead() : NextBlock();
        if (block_.isEmpty())
            return 0;
    }
    const qint64 n = std::min<qint64>(maxSize, block_.size() - blockAt_);
    std::memcpy(data, block_.constData() + blockAt_, std::size_t(n));
    blockAt_ += n;
    return n;
}

QByteArray TXmlSplitter::NextBlock()
{
    while (!sourceDone_) {
        const QByteArray chunk = source_.read(kXmlSplitBytes);
        if (chunk.isEmpty())
            sourceDone_ = true;
        if (state_ == sDetect) {
            head_ += chunk;
            if (head_.size() >= kXmlHeadBytes || sourceDone_)
                Decide();
        } else {
            Scan(chunk);
        }
        if (!out_.isEmpty())
            return std::exchange(out_, {});
    }
    return {};
}

void TXmlSplitter::Decide()
{
    QByteArray head = std::exchange(head_, {});
    state_ = sContent;
    switch (XmlHeadEncoding(head)) {
    case TXmlHeadEncoding::Utf8:
        if (head.startsWith("\xEF\xBB\xBF")) {
            out_ += head.first(3); // Qt counts no BOM
            head.remove(0, 3);
        }
        break;
    // Single-byte encodings count one character per byte; any other encoding is passed through
    // with no splits.
    case TXmlHeadEncoding::SingleByte: counting_ = cBytes; break;
    case TXmlHeadEncoding::Other: state_ = sPass; break;
    }
    Scan(head);
}

void TXmlSplitter::Scan(const QByteArray& bytes)
{
    if (state_ == sPass || bytes.isEmpty()) {
        out_ += bytes;
        return;
    }
    const char* const begin = bytes.constData();
    const char* const end = begin + bytes.size();
    const char* p = begin;
    // counted_ marks how far characters_ has counted and passed_ how far out_ holds the bytes;
    // both point into bytes and hold only during this call.
    counted_ = passed_ = p;
    while (p < end) {
        p = PlainRun(p, end);
        if (p == end)
            break;
        // A start or end tag ends a text, as Take would find a byte later;
        // its end starts content.
        if (state_ == sContent && *p == '<' && end - p > 1 && p[1] != '!' && p[1] != '?') {
            run_ = 0;
            significant_ = false;
            state_ = sTag;
            ++p;
            continue;
        }
        if (state_ == sTag && *p == '>') {
            state_ = sContent;
            ++p;
            continue;
        }
        if (p > begin)
            previous_ = p[-1];
        Take(p++);
    }
    CountTo(end);
    previous_ = end[-1];
    // Without an insertion the chunk itself becomes the output, its data shared rather than
    // copied.
    if (passed_ == begin && out_.isEmpty())
        out_ = bytes;
    else
        out_.append(passed_, end - passed_);
}

void TXmlSplitter::CountTo(const char* at)
{
    const char* p = counted_;
    counted_ = at;
    if (counting_ == cBytes) {
        characters_ += at - p;
        return;
    }
    // A UTF-16 unit a character, two above the BMP; ASCII eight bytes at a time.
    for (; at - p >= 8; p += 8) {
        quint64 word;
        std::memcpy(&word, p, sizeof word);
        if ((word & 0x8080808080808080ULL) == 0) {
            characters_ += 8;
            continue;
        }
        for (int i = 0; i < 8; ++i)
            characters_ += ((uchar(p[i]) & 0xC0) != 0x80) + (uchar(p[i]) >= 0xF0);
    }
    for (; p < at; ++p)
        characters_ += ((uchar(*p) & 0xC0) != 0x80) + (uchar(*p) >= 0xF0);
}

const char* TXmlSplitter::PlainRun(const char* p, const char* end)
{
    // Skips the bytes that need no state change and returns the first one Scan or Take must see.
    switch (state_) {
    case sTag:
        while (p < end && !Is(p, kEndsTag))
            ++p;
        return p;
    case sQuoted: {
        const void* quote = std::memchr(p, quote_, std::size_t(end - p));
        return quote ? static_cast<const char*>(quote) : end;
    }
    case sContent: {
        // Short of the place a break may fall.
        const char* const start = p;
        // limit stops the run where it reaches kXmlSplitBytes, so from there Take sees each byte
        // and can choose the break.
        const char* const limit = p + std::clamp<qint64>(kXmlSplitBytes - run_, 0, end - p);
        // Leading white space leaves the text insignificant; the first other byte, unless it ends
        // the text, makes it significant.
        if (!significant_) {
            while (p < limit && Is(p, kSpace))
                ++p;
            significant_ = p < limit && !Is(p, kEndsText);
        }
        while (p < limit && !Is(p, kEndsText))
            ++p;
        run_ += p - start;
        return p;
    }
    default:
        return p;
    }
}

bool TXmlSplitter::MayBreakBefore(char b) const
{
    // No break in a run shorter than kXmlSplitBytes or made of white space only, where an inserted
    // CDATA section would make a text node; none after ']', so a "]]>" is never cut or hidden;
    // none after CR, which would part a CR LF into two line breaks.
    if (run_ < kXmlSplitBytes || !significant_ || previous_ == ']' || previous_ == '\r')
        return false;
    // In UTF-8 a break never falls before a continuation byte, inside a character.
    return counting_ == cBytes || (uchar(b) & 0xC0) != 0x80;
}

void TXmlSplitter::Split(const char* at, const char* text)
{
    CountTo(at);
    // The break is recorded at the character offset where the marker starts in Qt's stream.
    breaks_.push_back(characters_);
    out_.append(passed_, at - passed_);
    passed_ = at;
    const qsizetype n = qsizetype(std::strlen(text));
    out_.append(text, n);
    characters_ += n;
    run_ = 0;
}

void TXmlSplitter::Take(const char* at)
{
    const char b = *at;
    switch (state_) {
    case sContent:
        // '<' only comes here when Scan's fast path did not take it: before '!' or '?', or as a
        // chunk's last byte.
        if (b == '<') {
            state_ = sMarkup;
            markup_.clear();
            break;
        }
        if (MayBreakBefore(b))
            Split(at, "<![CDATA[]]>");
        // A reference is kept whole: sReference takes no breaks until its ';'.
        if (b == '&')
            state_ = sReference;
        significant_ = significant_ || !Is(&b, kSpace);
        ++run_;
        break;
    case sReference:
        if (b == ';')
            state_ = sContent;
        ++run_;
        break;
    case sMarkup: {
        markup_ += b;
        const auto opens = [&](const char* start) {
            return QByteArrayView(start).startsWith(markup_);
        };
        // A CDATA section continues the text run and counts as significant, as the reader joins it
        // into the text.
        if (markup_ == "![CDATA[") {
            inCData_ = true;
            significant_ = true;
            until_ = "]]>";
            after_ = sContent;
            state_ = sUntil;
            markup_.clear();
            break;
        }
        // Still a prefix of a known '!' markup, so the next byte decides; "!--" is already
        // complete and handled below.
        if (markup_.startsWith('!') && (opens("!--") || opens("![CDATA[") || opens("!DOCTYPE")) && markup_ != "!--")
            break;
        // Any other markup ends a text.
        run_ = 0;
        significant_ = false;
        if (markup_ == "!--" || markup_ == "?") {
            until_ = markup_ == "?" ? "?>" : "-->";
            after_ = sContent;
            state_ = sUntil;
            markup_.clear();
        } else if (markup_.startsWith('!')) {
            state_ = sDoctype;
            doctypeDepth_ = 0;
            markup_.clear();
        } else {
            // A tag whose '<' ended the last chunk: this byte is the tag's first and is taken
            // again as a tag byte.
            state_ = sTag;
            Take(at);
            return;
        }
        break;
    }
    case sTag:
        if (b == '"' || b == '\'') {
            quote_ = b;
            after_ = sTag;
            state_ = sQuoted;
        } else if (b == '>') {
            state_ = sContent;
        }
        break;
    case sQuoted:
        if (b == quote_)
            state_ = after_;
        break;
    case sDoctype:
        markup_ = (markup_ + b).right(4);
        if (markup_ == "<!--" || markup_.endsWith("<?")) {
            until_ = markup_ == "<!--" ? "-->" : "?>";
            after_ = sDoctype;
            state_ = sUntil;
            markup_.clear();
        } else if (b == '"' || b == '\'') {
            quote_ = b;
            after_ = sDoctype;
            state_ = sQuoted;
        } else if (b == '[') {
            ++doctypeDepth_;
        } else if (b == ']') {
            --doctypeDepth_;
        } else if (b == '>' && doctypeDepth_ <= 0) {
            state_ = sContent;
        }
        break;
    case sUntil:
        // Inside CDATA a break closes the section and opens a new one.
        if (inCData_ && MayBreakBefore(b)) {
            Split(at, "]]><![CDATA[");
            markup_.clear();
        }
        if (inCData_)
            ++run_;
        markup_ = (markup_ + b).right(until_.size());
        if (markup_ == until_) {
            state_ = after_;
            inCData_ = false;
            markup_.clear();
        }
        break;
    case sDetect:
    case sPass: break;
    }
}

} // namespace vornal
