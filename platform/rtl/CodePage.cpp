/*
 * Converts between Unicode text and single-byte code pages, leaving UTF-8 to Qt. A code page's
 * tables come from asking iconv to decode each of the 256 bytes; they are cached for the life of
 * the process, and the process code page and each thread's last other one are reached without
 * locking. Decoding widens bytes through the table, in parts on several threads for large inputs,
 * either from memory or straight from a file with pread. Encoding maps each character back through
 * the reverse table, unknown ones to '?'; TCodePageEncoder holds the table, null meaning UTF-8.
 */
#include "CodePage.h"

#include "Exception.h"
#include "LargeBuffer.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <iconv.h>
#include <unistd.h>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

namespace vornal {

// Conversion tables of one single-byte code page, built once through iconv.
struct CodePageTable {
    // Byte to code point; a byte iconv cannot decode to one character keeps its own value.
    std::array<char32_t, 256> toUnicode{};
    // Code point to byte; characters absent from it are encoded as '?'.
    QHash<char32_t, char> fromUnicode;
    bool asciiAsIs = true; // bytes below 128 are the ASCII characters
    bool bmpOnly = true;   // every byte decodes to one UTF-16 unit
};

namespace {

std::shared_ptr<const CodePageTable> buildTable(const QString& name)
{
    const QByteArray charset = name.toLatin1();
    // With UTF-32LE output, one decoded character is exactly one char32_t.
    iconv_t cd = iconv_open("UTF-32LE", charset.constData());
    if (cd == iconv_t(-1))
        throw Exception(QStringLiteral("Unknown code page %1").arg(name));
    auto table = std::make_shared<CodePageTable>();
    bool singleByte = true;
    for (int b = 0; b < 256; ++b) {
        // The conversion state is reset before each byte so nothing carries over from the byte
        // before.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char in = char(b);
        char32_t out[4] = {};
        char* inPtr = &in;
        char* outPtr = reinterpret_cast<char*>(out);
        size_t inLeft = 1;
        size_t outLeft = sizeof out;
        const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        // EINVAL means incomplete input: the byte starts a longer sequence, so the code page is
        // multi-byte and is rejected once the descriptor is closed.
        if (rc == size_t(-1) && errno == EINVAL) {
            singleByte = false; // a lead byte of a multi-byte code page
            break;
        }
        // Defined only when the conversion succeeded and wrote exactly one char32_t, leaving 12 of
        // the 16 bytes; an error or several characters leave the byte as itself.
        const bool defined = rc != size_t(-1) && outLeft == sizeof out - sizeof(char32_t);
        table->toUnicode[size_t(b)] = defined ? out[0] : char32_t(b);
        if (b < 128 && table->toUnicode[size_t(b)] != char32_t(b))
            table->asciiAsIs = false;
        if (QChar::requiresSurrogates(table->toUnicode[size_t(b)]))
            table->bmpOnly = false;
    }
    iconv_close(cd);
    if (!singleByte)
        throw Exception(QStringLiteral("Code page %1 is not an 8-bit code page").arg(name));
    // Going downward, a lower byte overwrites a higher one: if bytes 10 and 200 decode alike, 200
    // is inserted first and 10 replaces it.
    for (int b = 255; b >= 0; --b) // the lowest byte wins where two decode alike
        table->fromUnicode.insert(table->toUnicode[size_t(b)], char(b));
    return table;
}

// Tables are built once and kept for the life of the process.
const CodePageTable& lookUpTable(const QString& name)
{
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<const CodePageTable>> tables;
    // The upper-cased key makes names differing only in case share one table; buildTable gets the
    // upper-cased name too.
    const QString key = name.toUpper();
    // The lock is held while building, so two threads asking for the same new name build it once;
    // a name that throws is not cached and is tried again on the next call.
    QMutexLocker lock(&mutex);
    auto it = tables.constFind(key);
    if (it != tables.constEnd())
        return **it;
    auto table = buildTable(key);
    tables.insert(key, table);
    // The reference outlives the call: the map never drops entries, and the shared_ptr keeps the
    // table itself in place when the hash reorganises.
    return *table;
}

// Texts are decoded one short value at a time: the process code page's table
// and each thread's last other table are found without a lock.
const CodePageTable& tableFor(const QString& name)
{
    // Compared as given, not upper-cased, so a differently cased name takes the thread-local path.
    if (name == ProcessCodePage()) {
        static const CodePageTable& process = lookUpTable(name);
        return process;
    }
    thread_local QString lastName;
    thread_local const CodePageTable* last = nullptr;
    // lookUpTable and its lock are reached only when a thread switches to another name.
    if (!last || name != lastName) {
        last = &lookUpTable(name);
        lastName = name;
    }
    return *last;
}

// Bytes of a code page whose characters are single UTF-16 units.
void DecodeSingleUnits(const CodePageTable& table, const uchar* in, char16_t* out, qsizetype size)
{
    qsizetype i = 0;
    // A block whose 32 bytes OR together below 0x80 is all ASCII and is copied without table
    // lookups; other blocks, the tail after the last full block, and every byte when ASCII is not
    // as-is go through the table.
    if (table.asciiAsIs) {
        // ASCII runs are widened a block at a time.
        constexpr qsizetype kBlock = 32;
        for (; i + kBlock <= size; i += kBlock) {
            uchar high = 0;
            for (qsizetype k = 0; k < kBlock; ++k)
                high |= in[i + k];
            if (high < 0x80)
                for (qsizetype k = 0; k < kBlock; ++k)
                    out[i + k] = in[i + k];
            else
                for (qsizetype k = 0; k < kBlock; ++k)
                    out[i + k] = char16_t(table.toUnicode[in[i + k]]);
        }
    }
    for (; i < size; ++i)
        out[i] = char16_t(table.toUnicode[in[i]]);
}

// Runs work(begin, end) over parts of [0, size) on several threads: large
// texts are decoded in parts, as writing fresh memory is what costs and each
// part is independent.
template <typename Work>
void InParts(qsizetype size, const Work& work)
{
    // Parts are 8 MiB, and inputs under 16 MiB stay on the calling thread; 20 MiB with 8 CPUs
    // gives 2 parts of 10 MiB, the last part taking any remainder.
    constexpr qsizetype kPart = qsizetype(8) << 20;
    if (size < 2 * kPart) {
        work(0, size);
        return;
    }
    static const qsizetype cpus = std::max(1u, std::thread::hardware_concurrency());
    const qsizetype parts = std::min(size / kPart, cpus);
    if (parts < 2) {
        work(0, size);
        return;
    }
    const qsizetype step = size / parts;
    std::vector<std::thread> threads;
    threads.reserve(std::size_t(parts - 1));
    for (qsizetype part = 1; part < parts; ++part) {
        const qsizetype begin = part * step;
        const qsizetype end = part + 1 == parts ? size : begin + step;
        try {
            // work is taken by reference; every thread is joined before InParts returns.
            threads.emplace_back([&work, begin, end] { work(begin, end); });
        } catch (const std::system_error&) {
            work(begin, end); // no thread to be had: this one does the part
        }
    }
    // The calling thread does the first part itself while the others run.
    work(0, step);
    for (std::thread& thread : threads)
        thread.join();
}

// The file's bytes from begin to end decoded into out, a block at a time;
// false when the file ended before.
bool DecodeFilePart(const CodePageTable& table, int handle, qsizetype begin, qsizetype end, char16_t* out)
{
    constexpr qsizetype kBlock = qsizetype(1) << 20;
    // At most 1 MiB, less for a shorter part; left uninitialised because pread fills it.
    const auto block = std::make_unique_for_overwrite<uchar[]>(std::size_t(std::min(kBlock, end - begin)));
    for (qsizetype at = begin; at < end;) {
        // pread reads at an explicit offset without moving the file position, so the parts can
        // share one handle at once; each byte lands in out at its own file offset.
        const ssize_t read = ::pread(handle, block.get(), std::size_t(std::min(kBlock, end - at)), off_t(at));
        // A zero read means the file ended before end, as when it shrank while being read.
        if (read <= 0)
            return false;
        DecodeSingleUnits(table, block.get(), out + at, read);
        at += read;
    }
    return true;
}

} // namespace

bool IsUtf8Encoding(const QString& name)
{
    // The size check skips both comparisons for longer names; only "UTF-8" and "UTF8", in any
    // case, count.
    return name.size() <= 5
        && (name.compare(QLatin1StringView("UTF-8"), Qt::CaseInsensitive) == 0
            || name.compare(QLatin1StringView("UTF8"), Qt::CaseInsensitive) == 0);
}

const QString& ProcessCodePage()
{
    static const QString name = [] {
        // Read once per process; an empty or blank VORNAL_CODEPAGE gives WINDOWS-1252, and later
        // changes to the variable are not seen.
        const QString env = qEnvironmentVariable("VORNAL_CODEPAGE").trimmed();
        return env.isEmpty() ? QStringLiteral("WINDOWS-1252") : env;
    }();
    return name;
}

QString DecodeText(QByteArrayView bytes, const QString& codePage)
{
    if (IsUtf8Encoding(codePage)) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // UTF-8 never yields more UTF-16 units than bytes, so bytes.size() suffices, truncated to
        // what the decoder wrote.
        QString text = LargeString(bytes.size());
        text.truncate(decoder.appendToBuffer(text.data(), bytes) - text.constData());
        return text;
    }
    const CodePageTable& table = tableFor(codePage);
    // Single-unit code pages give exactly one unit per byte, so the text has the bytes' size and
    // its parts are independent.
    if (table.bmpOnly) {
        QString text = LargeString(bytes.size());
        const auto* in = reinterpret_cast<const uchar*>(bytes.constData());
        auto* out = reinterpret_cast<char16_t*>(text.data());
        InParts(bytes.size(), [&](qsizetype begin, qsizetype end) {
            DecodeSingleUnits(table, in + begin, out + begin, end - begin);
        });
        return text;
    }
    // Up to two units per byte, for characters that need a surrogate pair; the surplus is cut off
    // afterwards.
    QString text = LargeString(bytes.size() * 2);
    QChar* out = text.data();
    for (char b : bytes) {
        const char32_t c = table.toUnicode[uchar(b)];
        if (QChar::requiresSurrogates(c)) {
            *out++ = QChar(QChar::highSurrogate(c));
            *out++ = QChar(QChar::lowSurrogate(c));
        } else {
            *out++ = QChar(char16_t(c));
        }
    }
    text.truncate(out - text.constData());
    return text;
}

QString DecodeFile(QFile& file, const QString& codePage)
{
    const qint64 size = file.size();
    // The direct path needs a single-unit code page and a file with an OS handle; anything else
    // reads all the bytes and decodes them in memory.
    if (!IsUtf8Encoding(codePage) && file.handle() >= 0) {
        const CodePageTable& table = tableFor(codePage);
        if (table.bmpOnly) {
            QString text = LargeString(size);
            auto* out = reinterpret_cast<char16_t*>(text.data());
            std::atomic<bool> whole = true;
            InParts(size, [&](qsizetype begin, qsizetype end) {
                if (!DecodeFilePart(table, file.handle(), begin, end, out))
                    whole = false;
            });
            // Seeking to the size taken at the start and reading on picks up bytes appended since.
            if (whole && file.seek(size)) {
                // What was added while it was read.
                const QByteArray rest = file.readAll();
                return rest.isEmpty() ? text : text + DecodeText(rest, codePage);
            }
        }
    }
    // A failed part drops the direct result and the file is read again from the start.
    file.seek(0);
    QByteArray bytes = LargeByteArray(size);
    const qint64 read = file.read(bytes.data(), size);
    if (read < 0)
        throw Exception(QStringLiteral("Cannot read file \"%1\": %2").arg(file.fileName(), file.errorString()));
    bytes.truncate(read);
    // readAll adds anything written after the size was taken; a failed read throws with the file
    // name and Qt's error.
    bytes += file.readAll();
    return DecodeText(bytes, codePage);
}

QByteArray EncodeText(const QString& text, const QString& codePage)
{
    if (IsUtf8Encoding(codePage))
        return text.toUtf8();
    const TCodePageEncoder encoder(codePage);
    // MaxBytes gives the buffer's upper bound, which is truncated to where Encode stopped.
    QByteArray bytes(encoder.MaxBytes(text.size()), Qt::Uninitialized);
    bytes.truncate(encoder.Encode(text, bytes.data()) - bytes.constData());
    return bytes;
}

TCodePageEncoder::TCodePageEncoder(const QString& codePage)
{
    // table_ stays null for UTF-8, which Encode takes to mean UTF-8 output.
    if (!IsUtf8Encoding(codePage))
        table_ = &tableFor(codePage);
}

char* TCodePageEncoder::Encode(QStringView text, char* out) const
{
    const QChar* p = text.data();
    const QChar* const end = p + text.size();
    if (!table_) {
        // As QString::toUtf8: a surrogate without its pair becomes "?".
        for (; p < end; ++p) {
            // The ASCII run that NarrowAscii copies is skipped in both input and output.
            const qsizetype ascii = NarrowAscii(QStringView(p, end), out);
            out += ascii;
            p += ascii;
            if (p == end)
                break;
            char32_t c = p->unicode();
            if (QChar::isSurrogate(c)) {
                // A low surrogate, or a high one at the end or not followed by a low one, is a
                // lone surrogate.
                if (!QChar::isHighSurrogate(c) || p + 1 == end || !p[1].isLowSurrogate()) {
                    *out++ = '?';
                    continue;
                }
                c = QChar::surrogateToUcs4(char16_t(c), (++p)->unicode());
            }
            // The lead byte depends on the size: under 0x800 two bytes, under 0x10000 three, else
            // four; the last continuation byte follows for all. U+00E9 gives 0xC3 0xA9.
            if (c < 0x800) {
                *out++ = char(0xC0 | (c >> 6));
            } else if (c < 0x10000) {
                *out++ = char(0xE0 | (c >> 12));
                *out++ = char(0x80 | ((c >> 6) & 0x3F));
            } else {
                *out++ = char(0xF0 | (c >> 18));
                *out++ = char(0x80 | ((c >> 12) & 0x3F));
                *out++ = char(0x80 | ((c >> 6) & 0x3F));
            }
            *out++ = char(0x80 | (c & 0x3F));
        }
        return out;
    }
    const CodePageTable& table = *table_;
    // One byte for each character: a surrogate pair is one, a lone surrogate "?".
    const bool asciiAsIs = table.asciiAsIs;
    for (; p < end; ++p) {
        // The ASCII shortcut is taken only when ASCII bytes are the code page's own.
        if (asciiAsIs) {
            const qsizetype ascii = NarrowAscii(QStringView(p, end), out);
            out += ascii;
            p += ascii;
            if (p == end)
                break;
        }
        const char16_t u = p->unicode();
        char32_t c = u;
        // A pair is merged into one code point before lookup; a lone surrogate is looked up as it
        // stands.
        if (QChar::isHighSurrogate(u) && p + 1 < end && p[1].isLowSurrogate())
            c = QChar::surrogateToUcs4(u, (++p)->unicode());
        *out++ = table.fromUnicode.value(c, '?');
    }
    return out;
}

char* TCodePageEncoder::Encode(QLatin1StringView text, char* out) const
{
    const char* const begin = text.data();
    const qsizetype size = text.size();
    // Copies every byte while ORing them; if no byte has its high bit set, the copy is the result,
    // otherwise it is overwritten from the start.
    if (table_ && table_->asciiAsIs) {
        uchar high = 0;
        for (qsizetype i = 0; i < size; ++i)
            high |= uchar(out[i] = begin[i]);
        if (high < 0x80)
            return out + size;
    }
    for (qsizetype i = 0; i < size; ++i) {
        // Each Latin-1 byte is the code point of the same value.
        const QChar c{uchar(begin[i])};
        out = Encode(QStringView(&c, 1), out);
    }
    return out;
}

bool TCodePageEncoder::AsciiAsIs() const
{
    return !table_ || table_->asciiAsIs;
}

bool TCodePageEncoder::Has(QChar c) const
{
    // '?' is answered first because its own encoding cannot be told from the replacement.
    if (c == u'?')
        return true;
    // Three bytes are enough: one UTF-16 unit needs at most three in UTF-8 and one in a code page.
    char bytes[3];
    const char* end = Encode(QStringView(&c, 1), bytes);
    // More than one byte only happens for UTF-8, which has the character; a single '?' means it
    // was replaced.
    return end - bytes != 1 || bytes[0] != '?';
}

QString UnencodableCharacters(const QString& text, const QString& codePage)
{
    // An empty result for UTF-8.
    if (IsUtf8Encoding(codePage))
        return QString();
    const CodePageTable& table = tableFor(codePage);
    QString missing;
    // toUcs4 merges surrogate pairs; each missing character is listed once, in the order it first
    // appears.
    for (char32_t c : text.toUcs4())
        if (!table.fromUnicode.contains(c) && !missing.contains(QString::fromUcs4(&c, 1)))
            missing += QString::fromUcs4(&c, 1);
    return missing;
}

} // namespace vornal
