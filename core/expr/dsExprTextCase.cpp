/*
 * Changes the case of texts for the expression language with the same result as QString's toUpper
 * and toLower, but mostly without a QString call per character. A text made only of ASCII is
 * changed by flipping one bit per letter. Otherwise each unit is looked up in a table per
 * direction that holds 65536 entries and is filled in on first use. Surrogates and mappings longer
 * than three units go through QString every time. CaseOutput collects the result, growing it up to
 * the language's length limit.
 */
#include "dsExprTextCase.h"

#include "dsExpr.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>

namespace vornal {

namespace {

// The case of one UTF-16 unit that is not a surrogate, as QString gives it:
// its units in bits 0-47 and their count in bits 48-63; 0 until worked out.
// A unit whose case is longer than three units is looked up every time.
using CaseEntry = std::uint64_t;
using CaseTable = std::array<std::atomic<CaseEntry>, 0x10000>;
constexpr int kEntryUnits = 3;

CaseTable& TableOf(bool upper)
{
    // Static tables are shared by all threads; relaxed atomics are enough because any thread works
    // out the same entry for a unit.
    static CaseTable upperCase, lowerCase; // zero: nothing worked out yet
    return upper ? upperCase : lowerCase;
}

QString CaseOf(const QString& piece, bool upper)
{
    return upper ? piece.toUpper() : piece.toLower();
}

CaseEntry WorkOut(char16_t unit, bool upper)
{
    const QString changed = CaseOf(QString(QChar(unit)), upper);
    // With a count of at least one the entry is never 0. For example, ß in upper case is "SS":
    // count 2 in the top bits and 0x0053 in each of the two low unit fields.
    CaseEntry entry = CaseEntry(changed.size()) << 48;
    if (changed.size() <= kEntryUnits)
        for (qsizetype i = 0; i < changed.size(); ++i)
            entry |= CaseEntry(changed.at(i).unicode()) << (16 * i);
    return entry;
}

// The result text, grown as characters become several.
class CaseOutput {
public:
    explicit CaseOutput(qsizetype size) : text_(size, Qt::Uninitialized), out_(Data()) {}

    // Room for `more` units after those written.
    void Reserve(qsizetype more)
    {
        if (used_ + more <= text_.size())
            return;
        CheckExprTextLength(used_ + more);
        // Doubles, but to at least what is needed and at most the limit; the check above has
        // already rejected a need beyond the limit, so the clamp bounds stay ordered.
        text_.resize(std::clamp(2 * text_.size(), used_ + more, kMaxExprTextLength));
        // Resizing may move the buffer, so the write pointer is taken again.
        out_ = Data();
    }
    // Reserves nothing; callers reserve before putting single units.
    void Put(char16_t unit) { out_[used_++] = unit; }
    void Put(const QString& units)
    {
        Reserve(units.size());
        std::copy_n(reinterpret_cast<const char16_t*>(units.constData()), units.size(), out_ + used_);
        used_ += units.size();
    }
    QString Take()
    {
        text_.truncate(used_);
        return std::move(text_);
    }

private:
    char16_t* Data() { return reinterpret_cast<char16_t*>(text_.data()); }

    QString text_;
    char16_t* out_;
    qsizetype used_ = 0;
};

} // namespace

QString ChangeCase(const QString& text, bool upper)
{
    CheckExprTextLength(text.size());
    CaseTable& table = TableOf(upper);
    const char16_t* const source = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype size = text.size();
    const char16_t asciiFrom = upper ? u'a' : u'A';
    const auto asciiCase = [asciiFrom](char16_t unit) {
        // Only 'a' to 'z' (or 'A' to 'Z') change; XOR with 0x20 toggles the case bit, so 'q'
        // (0x71) becomes 'Q' (0x51).
        return unit >= asciiFrom && unit <= asciiFrom + 25 ? char16_t(unit ^ 0x20) : unit;
    };
    if (std::all_of(source, source + size, [](char16_t unit) { return unit < 0x80; })) {
        QString result(size, Qt::Uninitialized);
        std::transform(source, source + size, reinterpret_cast<char16_t*>(result.data()), asciiCase);
        return result;
    }
    CaseOutput output(size);
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = source[i];
        if (unit < 0x80) {
            output.Reserve(1);
            output.Put(asciiCase(unit));
            continue;
        }
        if (QChar::isSurrogate(unit)) {
            // A pair is cased as one character; a lone surrogate, or a high surrogate at the end
            // of the text, goes alone.
            const qsizetype length = QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(source[i + 1]) ? 2 : 1;
            output.Put(CaseOf(QString::fromRawData(text.constData() + i, length), upper)); // no copy: only read
            i += length - 1;
            continue;
        }
        CaseEntry entry = table[unit].load(std::memory_order_relaxed);
        // Worked out on first use; two threads may both do it and store equal values.
        if (entry == 0) {
            entry = WorkOut(unit, upper);
            table[unit].store(entry, std::memory_order_relaxed);
        }
        const qsizetype count = qsizetype(entry >> 48);
        if (count > kEntryUnits) {
            output.Put(CaseOf(QString(QChar(unit)), upper));
            continue;
        }
        output.Reserve(count);
        for (qsizetype k = 0; k < count; ++k)
            output.Put(char16_t(entry >> (16 * k)));
    }
    return output.Take();
}

} // namespace vornal
