// The text frame beside the web's over a small SQLite table, the Url frame of
// an item made in code, and where the start-up routine binds the frames.
#include "FramesFixture.h"

#include "DashboardCompare4.h"
#include "DashboardGauge.h"
#include "DashboardGrid.h"
#include "DashboardText.h"
#include "DashboardUrl.h"
#include "DashboardWizards.h"
#include "FakeConnection.h"
#include "FrmGrid.h"
#include "FrmText.h"
#include "FrmUrl.h"
#include "RegDashboardWizards.h"
#include "OpenDocument.h"
#include "WebDashboardText.h"

#include <QLabel>
#include <QPainter>
#include <QTcpServer>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

namespace vornal {
namespace {

using desktop::TTextFrame;
using desktop::TUrlFrame;
using test::ComponentString;
using test::QueryItem;

// Builds a TDashboardText query item named Text1 over the notes table, with the given HTML as its
// Text property.
QString TextItem(const QString& text)
{
    return QueryItem(QStringLiteral("TDashboardText"), QStringLiteral("Text1"), QStringLiteral("SELECT * FROM notes"),
                     {QStringLiteral("Text = ") + ComponentString(text)});
}

// The character format of the first occurrence of what in the HTML's layout.
QTextCharFormat FormatOf(const QString& html, const QString& what)
{
    QTextDocument document;
    document.setHtml(html);
    // find searches the laid-out plain text, so entities are already decoded and tags are gone.
    const QTextCursor found = document.find(what);
    if (found.isNull())
        return {};
    QTextCursor cursor(&document);
    // charFormat returns the format of the character before the cursor, so moving one past the
    // match's start gives the format of its first character.
    cursor.setPosition(found.selectionStart() + 1);
    return cursor.charFormat();
}

QString PlainTextOf(const QString& html)
{
    QTextDocument document;
    document.setHtml(html);
    // Parsing and taking plain text decodes entities and drops tags, showing what a reader would
    // see.
    return document.toPlainText();
}

class TextFrames : public test::FramesFixture {
protected:
    static void SetUpTestSuite()
    {
        FramesFixture::SetUpTestSuite();
        // The web text frame is registered once for the suite, so WebTwin can build the web side
        // of an item.
        web::RegisterWebDashboardClass<TDashboardText, web::TTextFrame>();
    }
    void SetUp() override
    {
        FramesFixture::SetUp();
        // The Note value holds markup and an ampersand, to show that values are escaped rather
        // than rendered.
        test::CreateDatabaseFile(databaseFile, QStringLiteral("CREATE TABLE notes (Amount INTEGER, Note TEXT);"
                                                              "INSERT INTO notes VALUES (5, '<i>x</i> & y');"));
    }
};

TEST_F(TextFrames, ValuesAreEscapedIntoTheAuthoredHtmlAsOnTheWeb)
{
    // %Year% is filled from a variable and %Missing% names nothing, so it stays as written.
    Open({{TextItem(QStringLiteral("Total: <b>%Amount%</b> %Note% %Missing% %Year%")), 400, 200}},
         {test::Variable(QStringLiteral("Year"), QStringLiteral("vtInteger"), false, QStringLiteral("2024"))});
    auto* frame = FrameOf<TTextFrame>(0);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(Panel(0)->ErrorLabel(), nullptr);
    const QString html = frame->HTMLabel1->text();
    // Values are HTML-escaped, while the markup written in the item text, such as <b>, stays
    // markup.
    EXPECT_EQ(html, QStringLiteral("Total: <b>5</b> &lt;i&gt;x&lt;/i&gt; &amp; y %Missing% 2024"));
    EXPECT_EQ(frame->HTMLabel1->textFormat(), Qt::RichText);
    EXPECT_EQ(PlainTextOf(html), QStringLiteral("Total: 5 <i>x</i> & y %Missing% 2024"));
    EXPECT_EQ(FormatOf(html, QStringLiteral("5")).fontWeight(), QFont::Bold);
    // The first "x" in the laid-out text is the one inside the escaped "<i>", so it must not be
    // italic.
    EXPECT_FALSE(FormatOf(html, QStringLiteral("x")).fontItalic()) << "a value's markup stays text";

    test::WebTwin web(*frame->Item(), QSize(400, 200));
    auto* webFrame = dynamic_cast<web::TTextFrame*>(web.Frame());
    ASSERT_NE(webFrame, nullptr);
    // The web frame receives exactly the same HTML as the desktop label.
    EXPECT_EQ(webFrame->TextLabel()->html(), html);
}

TEST_F(TextFrames, TheLabelLoadsNoPictureFromTheNetwork)
{
    QTcpServer server;
    // A local listener notices any attempt by the label to fetch the image.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    Open({{TextItem(QStringLiteral("<img src=\"http://127.0.0.1:%1/p.png\"> %Amount%").arg(server.serverPort())),
           400, 200}});
    auto* frame = FrameOf<TTextFrame>(0);
    ASSERT_NE(frame, nullptr);
    // Grabbing the label and printing the frame both render the HTML, which is when an image load
    // would happen.
    test::Grabbed(frame->HTMLabel1);
    QImage image(400, 200, QImage::Format_RGB32);
    {
        QPainter painter(&image);
        frame->PrintTo(painter, image.rect());
    }
    // No connection within 300 ms means neither rendering tried the network.
    EXPECT_FALSE(server.waitForNewConnection(300));
}

TEST_F(TextFrames, PrintingLaysTheTextOutAtTheRectanglesWidthAndClipsIt)
{
    // A black background on 200 words makes the painted area easy to count against the white
    // image.
    const QString words = QStringLiteral("<p style=\"background-color:#000000\">%1</p>")
                              .arg(QStringLiteral("word ").repeated(200));
    Open({{TextItem(words), 400, 200}});
    auto* frame = FrameOf<TTextFrame>(0);
    ASSERT_NE(frame, nullptr);
    QImage image(300, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QRect target(50, 40, 120, 100);
    {
        QPainter painter(&image);
        frame->PrintTo(painter, target);
        frame->PrintTo(painter, QRect(0, 200, 300, 0)); // no height: nothing
    }
    int inside = 0, outside = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            (target.contains(x, y) ? inside : outside) += image.pixel(x, y) != qRgb(255, 255, 255);
    // More than half the rectangle is painted and nothing outside it, so the text wraps to the
    // width and is clipped at the edges.
    EXPECT_GT(inside, target.width() * target.height() / 2) << "the wrapped text fills the rectangle";
    EXPECT_EQ(outside, 0);
}

// --- the Url frame ---

class UrlFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The hook records each URL instead of opening a browser, and reports success.
        desktop::SetUrlOpener([this](const QUrl& url) {
            opened << url.toString();
            return true;
        });
        frame.resize(400, 200);
        frame.show();
    }
    // Clearing the hook keeps later tests from writing into this fixture after it is gone.
    void TearDown() override { desktop::SetUrlOpener({}); }
    void Show(const QString& url)
    {
        item.SetUrl(url);
        frame.BindItem(&item);
    }
    void ClickTheMiddle()
    {
        QLabel* label = frame.UrlLink;
        // The centre of the label falls on the link text, so a click there follows a link if there
        // is one.
        const QPoint middle = label->rect().center();
        QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, middle);
    }

    TDashboardUrl item;
    TUrlFrame frame;
    QStringList opened;
};

TEST_F(UrlFrame, WebAddressesAreLinksThatOpenInTheBrowserAndOthersAreText)
{
    struct Case {
        const char* url;
        bool link;
    } cases[] = {
        {"https://example.com/a?b=1&c=2", true},
        {"http://intranet/report", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
    };
    for (const Case& c : cases) {
        opened.clear();
        Show(QString::fromUtf8(c.url));
        // Only http and https become rich-text links, while other schemes stay plain text. The
        // decoded text always equals the URL, so the "&" in the query is escaped inside the link.
        EXPECT_EQ(frame.UrlLink->textFormat(), c.link ? Qt::RichText : Qt::PlainText) << c.url;
        EXPECT_EQ(PlainTextOf(frame.UrlLink->text()), QString::fromUtf8(c.url)) << c.url;
        ClickTheMiddle();
        // Only link clicks reach the opener, so plain-text URLs open nothing.
        EXPECT_EQ(opened, c.link ? QStringList{QString::fromUtf8(c.url)} : QStringList()) << c.url;
    }
}

TEST_F(UrlFrame, AnEmptyUrlShowsNothingAndPrintingPaintsNothing)
{
    // Printing a frame bound to a URL leaves every pixel white.
    Show(QStringLiteral("https://example.com/"));
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        frame.PrintTo(painter, image.rect());
    }
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(image.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;

    // An empty URL clears the label, and a click on it reaches the opener with nothing.
    Show(QString());
    EXPECT_EQ(frame.UrlLink->text(), QString());
    ClickTheMiddle();
    EXPECT_TRUE(opened.isEmpty());
}

// --- registration ---

TEST(FrameRegistry, GridComesBeforeTheChartsAndTextAndUrlAfterThem)
{
    desktop::RegisterDashboardWizards();
    const auto& entries = desktop::DashboardWizards();
    // indexOf returns -1 for a class with no wizard, which makes the order checks below fail as
    // well.
    auto indexOf = [&](const TClassInfo& info) {
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].ItemClass == &info)
                return int(i);
        return -1;
    };
    const int grid = indexOf(TDashboardGrid::StaticClassInfo());
    const int text = indexOf(TDashboardText::StaticClassInfo());
    const int url = indexOf(TDashboardUrl::StaticClassInfo());
    ASSERT_GE(grid, 0);
    EXPECT_LT(grid, indexOf(TDashboardGauge::StaticClassInfo()));
    // Text has to come after Compare4, and Url after Text.
    EXPECT_GT(text, indexOf(TDashboardCompare4::StaticClassInfo()));
    EXPECT_GT(url, text);

    struct Case {
        TDashboardItem* item;
        const char* frame;
    };
    TDashboardGrid gridItem;
    TDashboardText textItem;
    TDashboardUrl urlItem;
    for (const Case& c : {Case{&gridItem, "vornal::desktop::TGridFrame"}, Case{&textItem, "vornal::desktop::TTextFrame"},
                          Case{&urlItem, "vornal::desktop::TUrlFrame"}}) {
        // The wizard is found from the item instance, and FrameClass builds its frame without a
        // parent, which the unique pointer then owns.
        const desktop::TDashboardWizard* entry = desktop::FindDashboardWizard(*c.item);
        ASSERT_NE(entry, nullptr) << c.frame;
        std::unique_ptr<desktop::TDashboardFrame> frame(entry->FrameClass(nullptr));
        // The Qt class name confirms which frame type each wizard builds.
        EXPECT_STREQ(frame->metaObject()->className(), c.frame);
    }
}

} // namespace
} // namespace vornal
