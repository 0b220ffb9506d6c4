#include "CodePage.h"
#include "Exception.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace vornal;

TEST(CodePage, EveryHighByteRoundTripsThroughWindows1252)
{
    for (int b = 128; b < 256; ++b) {
        const QByteArray bytes(1, char(b));
        const QString text = DecodeText(bytes, "WINDOWS-1252");
        ASSERT_EQ(text.size(), 1) << b;
        EXPECT_EQ(EncodeText(text, "windows-1252"), bytes) << b;
    }
}

TEST(CodePage, Windows1252Mapping)
{
    EXPECT_EQ(DecodeText("\x80\x9f\xe9", "WINDOWS-1252"), QString::fromUtf8("€Ÿé"));
    for (uchar undefined : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
        EXPECT_EQ(DecodeText(QByteArray(1, char(undefined)), "WINDOWS-1252"), QString(QChar(undefined)));
    EXPECT_EQ(EncodeText(QString::fromUtf8("€ Ÿé"), "WINDOWS-1252"), QByteArray("\x80 \x9f\xe9"));
    // U+0080 is no windows-1252 character: it must not become the euro sign.
    EXPECT_EQ(EncodeText(QString::fromUtf8("\u0080☃😀"), "WINDOWS-1252"), QByteArray("???"));
    // A surrogate without its pair is one unknown character; what follows stays.
    const QChar lone[] = {QChar(u'a'), QChar(char16_t(0xD83D)), QChar(u'b'), QChar(char16_t(0xDE00))};
    EXPECT_EQ(EncodeText(QString(lone, 4), "WINDOWS-1252"), QByteArray("a?b?"));
}

TEST(CodePage, LongTextsEncodeLikeTheirCharactersOneByOne)
{
    // ASCII runs go a block at a time: a special character at any place of a
    // block, and a pair split over a block's end, still encode as alone.
    const QString special = QString::fromUtf8("€é😀");
    for (int at = 0; at < 40; ++at) {
        QString text;
        QByteArray expected;
        for (int i = 0; i < 40; ++i) {
            const QString piece = i == at ? special : QString(QChar(u'a' + i % 26));
            text += piece;
            for (qsizetype k = 0; k < piece.size(); ++k) {
                if (piece[k].isHighSurrogate())
                    continue;
                expected += piece[k].isLowSurrogate() ? QByteArray("?") : EncodeText(QString(piece[k]), "WINDOWS-1252");
            }
        }
        EXPECT_EQ(EncodeText(text, "WINDOWS-1252"), expected) << at;
        EXPECT_EQ(EncodeText(text, "WINDOWS-1250"), EncodeText(text.left(at), "WINDOWS-1250") +
                                                        EncodeText(text.mid(at), "WINDOWS-1250"))
            << at;
    }
}

TEST(CodePage, EncoderGivesInPiecesWhatEncodeTextGivesWhole)
{
    // ASCII runs around the four-character blocks, characters of each page,
    // a pair, and surrogates without their pair.
    QString text = QString::fromUtf8("Plain text, then \u00e9\u20ac\u0160\u0105\u0416 and \U0001F600 ");
    text += QChar(char16_t(0xD800)) + QStringLiteral("x") + QChar(char16_t(0xDC00)) + QStringLiteral("ab") +
            QChar(char16_t(0xD800));
    const char16_t singles[] = {u'a', u'?', u'\'', 0x80, 0xE9, 0x20AC, 0x0160, 0x0416, 0x03A9, 0xD800, 0xDC00};
    for (const char* codePage : {"WINDOWS-1252", "WINDOWS-1250", "KOI8-R", "IBM037", "UTF-8"}) {
        const TCodePageEncoder encoder(codePage);
        const QByteArray whole = EncodeText(text, codePage);
        for (qsizetype cut = 0; cut <= text.size(); ++cut) {
            if (cut > 0 && text[cut - 1].isHighSurrogate() && cut < text.size() && text[cut].isLowSurrogate())
                continue; // pieces never end inside a pair
            QByteArray bytes(encoder.MaxBytes(text.size()), Qt::Uninitialized);
            char* end = encoder.Encode(QStringView(text).first(cut), bytes.data());
            end = encoder.Encode(QStringView(text).sliced(cut), end);
            bytes.truncate(end - bytes.constData());
            EXPECT_EQ(bytes, whole) << codePage << " cut at " << cut;
        }
        const QLatin1StringView latin1("ASCII then \xe9\xfc\xa0.");
        QByteArray bytes(encoder.MaxBytes(latin1.size()), Qt::Uninitialized);
        bytes.truncate(encoder.Encode(latin1, bytes.data()) - bytes.constData());
        EXPECT_EQ(bytes, EncodeText(QString(latin1), codePage)) << codePage;
        for (const char16_t c : singles)
            EXPECT_EQ(encoder.Has(QChar(c)), c == u'?' || EncodeText(QString(QChar(c)), codePage) != "?")
                << codePage << " " << int(c);
    }
}

TEST(CodePage, OtherCodePages)
{
    EXPECT_EQ(DecodeText("\x8a\xb9", "WINDOWS-1250"), QString::fromUtf8("Šą"));
    EXPECT_EQ(EncodeText(QString::fromUtf8("Šą"), "WINDOWS-1250"), QByteArray("\x8a\xb9"));
    EXPECT_EQ(DecodeText("\xc3\xa9", "UTF-8"), QString::fromUtf8("é"));
    EXPECT_THROW(DecodeText("x", "NO-SUCH-CODEPAGE"), Exception);
    EXPECT_THROW(EncodeText("x", "SHIFT_JIS"), Exception); // not an 8-bit code page
}

TEST(CodePage, ShortTextsInTurnsOfCodePagesOnSeveralThreads)
{
    // Each decode reads its own code page, whatever the one before it named.
    const struct {
        const char* codePage;
        QByteArray bytes;
        QString text;
    } cases[] = {{"WINDOWS-1250", "\x8a\xb9", QString::fromUtf8("Šą")},
                 {"windows-1252", "\x8a\x9a", QString::fromUtf8("Šš")},
                 {"CP850", "\x9a\x9c", QString::fromUtf8("Ü£")},
                 {"WINDOWS-1250", "\x8a\xb9", QString::fromUtf8("Šą")},
                 {"UTF-8", "\xc5\xa0\xc4\x85", QString::fromUtf8("Šą")},
                 {"KOI8-R", "\xf6\xd6", QString::fromUtf8("Жж")}};
    const auto decodeInTurns = [&cases] {
        int wrong = 0;
        for (int round = 0; round < 100; ++round)
            for (const auto& c : cases)
                wrong += DecodeText(c.bytes, c.codePage) != c.text;
        return wrong;
    };
    std::atomic<int> wrong = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] { wrong += decodeInTurns(); });
    wrong += decodeInTurns();
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_THROW(DecodeText("x", "NO-SUCH-CODEPAGE"), Exception);
    EXPECT_EQ(DecodeText("\x8a", "WINDOWS-1250"), QString::fromUtf8("Š")); // the failed name left nothing behind
}

TEST(CodePage, ProcessDefault)
{
    if (qEnvironmentVariableIsSet("VORNAL_CODEPAGE"))
        GTEST_SKIP() << "VORNAL_CODEPAGE is set";
    EXPECT_EQ(ProcessCodePage(), "WINDOWS-1252");
    EXPECT_EQ(EncodeText(QString::fromUtf8("€")), QByteArray("\x80"));
}

TEST(CodePage, LongTextsDecodeAlikeWhereverTheHighBytesStand)
{
    // Plain ASCII is widened in blocks; a block with a high byte goes through the table.
    for (const int at : {0, 31, 32, 33, 63, 64, 95, 99}) {
        QByteArray bytes(100, 'x');
        bytes[at] = '\xe9';
        bytes[(at + 50) % 100] = '\x80';
        QString expected(100, u'x');
        expected[at] = QChar(0xE9);
        expected[(at + 50) % 100] = QChar(0x20AC);
        EXPECT_EQ(DecodeText(bytes, "WINDOWS-1252"), expected) << at;
    }
    const QByteArray ascii(1000, 'a');
    EXPECT_EQ(DecodeText(ascii, "WINDOWS-1252"), QString(1000, u'a'));
}

TEST(CodePage, Utf8KeepsItsRulesForMarksAndBrokenSequences)
{
    const QByteArray cases[] = {
        "\xef\xbb\xbf" "abc", // byte-order mark
        "a\xc3(b",              // a sequence cut short inside the text
        "ab\xe2\x82",          // ... and at its end
        "\xff\xfe",            // bytes that start nothing
        QByteArray(5000, 'z') + "\xc3\xa9",
    };
    for (const QByteArray& bytes : cases)
        EXPECT_EQ(DecodeText(bytes, "UTF-8"), QString::fromUtf8(bytes)) << bytes.toHex().toStdString();
}

TEST(CodePage, AFileDecodesAsItsBytesDo)
{
    // Large enough to be read in parts; high bytes on and around the part edges.
    QByteArray bytes(20 * 1024 * 1024 + 7, 'a');
    for (qsizetype at = 0; at < bytes.size(); at += 1024 * 1024 - 1)
        bytes[at] = char(0x80 + at % 128);
    bytes[bytes.size() - 1] = '\xe9';
    QTemporaryDir dir;
    for (const qsizetype size : {qsizetype(0), qsizetype(5), bytes.size()}) {
        QFile file(dir.filePath("text.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes.left(size));
        file.close();
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        for (const char* codePage : {"WINDOWS-1252", "UTF-8"}) {
            file.seek(0);
            EXPECT_EQ(DecodeFile(file, codePage), DecodeText(bytes.left(size), codePage)) << size << codePage;
        }
    }
}
