// The line printer: wrapping at blanks (with a fixed width per character),
// printing lines in Liberation Sans over page breaks on a fake 600 dpi
// printer, and documents that keep the first page's orientation.
#include "PrintTestSupport.h"
#include "dsPrinterUtils.h"

#include <QFontMetrics>
#include <optional>
#include <gtest/gtest.h>

namespace vornal {
namespace {

using namespace printtest;

// Ten pixels per character.
int tenPerCharacter(const QString& text)
{
    return int(text.size()) * 10;
}

TEST(LinePrinterWrap, CutsAtTheLastFittingBreak)
{
    struct Case {
        const char* line;
        int maxWidth;
        const char* fits;
        const char* rest; // null: the line stays whole
    };
    const Case cases[] = {
        {"", 50, "", nullptr},
        {"short", 50, "short", nullptr},
        {"unbreakablewordoverflowing", 50, "unbreakablewordoverflowing", nullptr},
        {"aaa bbb ccc", 75, "aaa bbb", "ccc"},
        {"aaa bbb ccc", 70, "aaa bbb", "ccc"},
        {"aaa bbb ccc", 69, "aaa", "bbb ccc"},
        {"aaa bbb ccc", 200, "aaa bbb ccc", nullptr},
        // A first word wider than the limit is cut off whole at its blank.
        {"aaaaaaaa bb cc", 50, "aaaaaaaa", "bb cc"},
        // Tabs and other control characters break too; other characters do not.
        {"ab\tcd", 30, "ab", "cd"},
        {"ab-cd-ef", 30, "ab-cd-ef", nullptr},
        // The last character is never a break: "abc " measured whole has no break.
        {"abc ", 20, "abc ", nullptr},
        // Blanks kept in the rest: only the cutting character is dropped.
        {"aa  bb", 30, "aa ", "bb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto wrapped = TdsPrinterEx::WrapLine(QString::fromUtf8(c.line), c.maxWidth, tenPerCharacter);
        EXPECT_EQ(wrapped.Fits, QString::fromUtf8(c.fits));
        if (c.rest)
            EXPECT_EQ(wrapped.Rest, QString::fromUtf8(c.rest));
        else
            EXPECT_TRUE(wrapped.Rest.isNull()) << wrapped.Rest.toStdString();
    }
}

struct LineEngine {
    std::shared_ptr<FakePrinterLog> log = std::make_shared<FakePrinterLog>();
    TdsPrinterEx printer{std::make_unique<FakePrinterDevice>(
        std::vector<FakePrinter>{{"Office", QSize(600, 600), standardPapers(), QPoint(0, 0)}}, log)};

    LineEngine()
    {
        printer.SetFont(QFont(QStringLiteral("Liberation Sans"), 12));
        TdsMargins& m = printer.PageSettings().Margins();
        m.SetLeft(100);
        m.SetTop(150);
        m.SetRight(100);
        m.SetBottom(200);
    }

    std::optional<QFontMetrics> metrics;
    // Starts the document; measures in the engine's font at the printer's resolution.
    void begin()
    {
        printer.BeginDoc();
        metrics.emplace(printer.GetCanvas().font(), printer.GetCanvas().device());
    }
    int widthOf(const QString& text) const { return metrics->horizontalAdvance(text); }
    int lineHeight() const { return metrics->height(); }
    QStringList pageTexts(int page) { return textsOf(printer.Pages()[page - 1].Metafile()); }
};

TEST(LinePrinter, EmptyListDrawsNothingAndReturnsTheTopRow)
{
    LineEngine e;
    e.begin();
    EXPECT_EQ(e.printer.PrintLines({}, 100, 1000, 1500), e.printer.UnitsToPixelsY(1000));
    e.printer.EndDoc();
    EXPECT_EQ(e.printer.PageCount(), 1);
    EXPECT_TRUE(e.pageTexts(1).isEmpty());
}

TEST(LinePrinter, WrapsToTheWidthAndKeepsOverWideWordsWhole)
{
    LineEngine e;
    e.begin();
    const QString sentence = QStringLiteral("The quick brown fox jumps over the lazy dog and keeps on running far away");
    const QString word = QStringLiteral("Supercalifragilisticexpialidocious");
    const int widthUnits = 600; // 1417 pixels
    const int limit = e.printer.UnitsToPixelsX(widthUnits);
    ASSERT_GT(e.widthOf(sentence), limit);
    ASSERT_GT(e.widthOf(word), e.printer.UnitsToPixelsX(200));

    const QStringList lines{sentence, word};
    const int top = 300;
    const int result = e.printer.PrintLines(lines, 100, top, widthUnits);
    const QStringList wrappedWord{word};
    e.printer.PrintLines(wrappedWord, 100, 1500, 200);
    e.printer.EndDoc();

    const QStringList texts = e.pageTexts(1);
    ASSERT_GE(texts.size(), 4);
    // The wrapped lines rebuild the sentence; each fits, and each but the last
    // would pass the limit with the next word added.
    QStringList sentenceLines = texts.mid(0, texts.size() - 2);
    EXPECT_EQ(sentenceLines.join(' '), sentence);
    for (qsizetype i = 0; i < sentenceLines.size(); ++i) {
        EXPECT_LE(e.widthOf(sentenceLines[i]), limit) << sentenceLines[i].toStdString();
        if (i + 1 < sentenceLines.size()) {
            const QString longer = sentenceLines[i] + ' ' + sentenceLines[i + 1].section(' ', 0, 0);
            EXPECT_GT(e.widthOf(longer), limit) << longer.toStdString();
        }
    }
    EXPECT_EQ(texts[texts.size() - 2], word);
    EXPECT_EQ(texts.last(), word); // whole, overflowing its 200 units

    // The row below the last line: the lines advance by whole units.
    const int lineUnits = e.printer.PixelsToUnitsY(e.lineHeight());
    const int lastTop = top + lineUnits * int(sentenceLines.size());
    EXPECT_EQ(result, e.printer.UnitsToPixelsY(lastTop) + e.lineHeight());
}

TEST(LinePrinter, LinesPastTheBottomMarginContinueAtTheTopMargin)
{
    LineEngine e;
    e.begin();
    QStringList lines;
    for (int i = 1; i <= 60; ++i)
        lines << QStringLiteral("Line %1").arg(i);
    const int result = e.printer.PrintLines(lines, 100, 150, 1900);
    e.printer.EndDoc();

    const TdsPageSettings& s = e.printer.PageSettings();
    const int lineUnits = e.printer.PixelsToUnitsY(e.lineHeight());
    // A page takes lines while the next one starts a sample height above the
    // bottom margin.
    int perPage = 1;
    while (!(s.GetPageHeight() - s.Margins().Bottom() - lineUnits < 150 + perPage * lineUnits))
        ++perPage;
    ASSERT_LT(perPage, 60);
    ASSERT_EQ(e.printer.PageCount(), 2);
    const QStringList first = e.pageTexts(1);
    const QStringList second = e.pageTexts(2);
    EXPECT_EQ(first, lines.mid(0, perPage));
    EXPECT_EQ(second, lines.mid(perPage));
    // The second page starts at the top margin.
    const int onSecond = int(second.size());
    EXPECT_EQ(result, e.printer.UnitsToPixelsY(150 + lineUnits * (onSecond - 1)) + e.lineHeight());
}

TEST(LinePrinter, EveryPageKeepsTheFirstPagesOrientation)
{
    struct Case {
        TPaperOrientation first;
        TPaperOrientation later;
    };
    for (const Case c : {Case{poLandscape, poPortrait}, Case{poPortrait, poLandscape}}) {
        LineEngine e;
        e.printer.PageSettings().SetOrientation(c.first);
        e.begin();
        e.printer.PageSettings().SetOrientation(c.later);
        e.printer.NewPage();
        e.printer.AddAdjacentPage();
        e.printer.NewPage();
        e.printer.EndDoc();
        ASSERT_EQ(e.printer.PageCount(), 4);
        const QSize firstSize = e.printer.Pages()[0].SizePixels;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(e.printer.Pages()[i].Orientation, c.first) << "page " << i + 1;
            EXPECT_EQ(e.printer.Pages()[i].SizePixels, firstSize) << "page " << i + 1;
        }
        EXPECT_EQ(firstSize.width() > firstSize.height(), c.first == poLandscape);
    }
}

} // namespace
} // namespace vornal
