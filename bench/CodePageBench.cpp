// Decoding 1,000,000 short texts (20 bytes each, as a record's field holds)
// one at a time through DecodeText in the process code page (windows-1252),
// against QString::fromLatin1 of the same bytes in the same run. Prints both
// times (each the fastest of five rounds) and the ratio of fromLatin1's time
// to DecodeText's (1 = as fast).
#include "BenchTiming.h"
#include "CodePage.h"
#include "OneCpu.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <vector>

using namespace vornal;

namespace {

constexpr int kTexts = 1'000'000;

template <typename Decode>
long long DecodeAll(const std::vector<QByteArray>& texts, Decode&& decode)
{
    long long length = 0;
    for (const QByteArray& bytes : texts)
        length += decode(bytes).size();
    return length;
}

} // namespace

int main()
try {
    bench::StayOnOneCpu();
    std::vector<QByteArray> texts;
    texts.reserve(kTexts);
    for (int i = 0; i < kTexts; ++i)
        texts.push_back(QByteArray("Customer ") + QByteArray::number(100'000'000 + i) + " \xe9");
    long long anchorLength = 0, ourLength = 0;
    const bench::AnchorAndOurs best = bench::FastestInTurn(
        5, [&] { anchorLength = DecodeAll(texts, [](const QByteArray& b) { return QString::fromLatin1(b); }); },
        [&] { ourLength = DecodeAll(texts, [](const QByteArray& b) { return DecodeText(b); }); });
    if (anchorLength != ourLength || DecodeText(texts.back()) != QString::fromLatin1(texts.back())) {
        std::printf("DecodeText gave other texts than fromLatin1\n");
        return 1;
    }
    std::printf("texts: %d of %lld bytes\n", kTexts, static_cast<long long>(texts.front().size()));
    std::printf("QString::fromLatin1: %.3f s\n", best.anchor);
    std::printf("DecodeText:          %.3f s\n", best.ours);
    std::printf("ratio: %.2f\n", best.anchor / best.ours);
    return 0;
} catch (const std::exception& e) {
    std::printf("failed: %s\n", e.what());
    return 1;
}
