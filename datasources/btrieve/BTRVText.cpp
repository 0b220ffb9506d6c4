/*
 * Converts 8-bit record text between the data and presentation code pages and turns it into
 * QString and back. ConvertText uses the onConvertCP callback when one is set, otherwise the mode:
 * no change, a round trip through the OEM codec, or a swap of ten letters between rows of
 * kSvnLetters.
 */
#include "BTRVText.h"

#include "CodePage.h"

namespace vornal {

namespace {

// C caron, Z caron, C acute, s caron, c caron, z caron, D stroke, d stroke,
// c acute, S caron.
constexpr unsigned char kSvnLetters[3][10] = {
    {0x5E, 0x40, 0x5D, 0x7B, 0x7E, 0x60, 0x5C, 0x7C, 0x7D, 0x5B},
    {0xAC, 0xA6, 0x8F, 0xE7, 0x9F, 0xA7, 0xD1, 0xD0, 0x86, 0xE6},
    {0xC8, 0x8E, 0xC6, 0x9A, 0xE8, 0x9E, 0xD0, 0xF0, 0xE6, 0x8A},
};

// Each byte matching a source entry becomes the target byte at the same position; the break stops
// a replaced byte from matching again. From cp437 to cp852, 0x5E becomes 0xAC; unmatched bytes
// pass unchanged.
QByteArray SwapLetters(QByteArray text, TCodePage from, TCodePage to)
{
    if (from == to)
        return text;
    const unsigned char* source = SvnLetters(from);
    const unsigned char* target = SvnLetters(to);
    for (char& c : text)
        for (int i = 0; i < 10; ++i)
            if (static_cast<unsigned char>(c) == source[i]) {
                c = char(target[i]);
                break;
            }
    return text;
}

} // namespace

const unsigned char* SvnLetters(TCodePage page)
{
    // Page values outside 0..2 fall back to row 0.
    return kSvnLetters[int(page) < 0 || int(page) > 2 ? 0 : int(page)];
}

QByteArray TBTRVTextConversion::ConvertText(bool toData, const QByteArray& text) const
{
    if (text.isEmpty())
        return text;
    if (onConvertCP)
        return onConvertCP(sender, toData, text);
    switch (mode) {
    case csNoConvert: return text;
    case csConvertOEM:
        return toData ? EncodeText(DecodeText(text), oemCodePage) : EncodeText(DecodeText(text, oemCodePage));
    case csConvertSVN:
        return toData ? SwapLetters(text, cpPresentation, cpData) : SwapLetters(text, cpData, cpPresentation);
    }
    return text;
}

QString TBTRVTextConversion::FromRecord(QByteArrayView bytes) const
{
    // Fast path: no conversion applies, so the bytes are decoded without being copied.
    if (!onConvertCP && mode == csNoConvert)
        return DecodeText(bytes); // straight from the record
    return DecodeText(ConvertText(false, bytes.toByteArray()));
}

QByteArray TBTRVTextConversion::ToRecord(const QString& text) const
{
    return ConvertText(true, EncodeText(text));
}

} // namespace vornal
