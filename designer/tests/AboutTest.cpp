/*
 * Tests the About form's texts, logo and default button, and which link clicks reach the URL
 * opener. SetUp replaces the opener with one that records each URL and reports success, and
 * TearDown clears it, so clicks are recorded instead of opened. The second test builds the form
 * with file, script, path and http links and expects only the http one to be handed on.
 */
#include "FAbout.h"
#include "OpenDocument.h"
#include "Process.h"
#include "ProductLogo.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace vornal::desktop {
namespace {

class AboutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetUrlOpener([this](const QUrl& url) {
            opened.append(url.toString());
            return true;
        });
    }
    void TearDown() override { SetUrlOpener({}); }

    // Clicks the label's link as a user would.
    static void ClickLink(QLabel* label)
    {
        label->show();
        // Two average character widths from the left at mid height, a point the tests rely on to
        // fall on the link text.
        const QPoint inside(label->fontMetrics().averageCharWidth() * 2, label->height() / 2);
        QTest::mouseClick(label, Qt::LeftButton, {}, inside);
    }

    QStringList opened;
};

TEST_F(AboutTest, ShowsTheVersionAndHandsTheLinksToTheOpener)
{
    TAboutForm form("Vornal Dashboard", "https://vornal.example/page", "Support us.", "Account 1");
    form.show();
    EXPECT_EQ(form.windowTitle(), "About Vornal Dashboard");
    const QVersionNumber version = ProductVersion();
    // The expected text has four parts, so a version with another segment count fails here rather
    // than below.
    ASSERT_EQ(version.segmentCount(), 4);
    EXPECT_EQ(form.lblVersion->text(), QStringLiteral("Vornal Dashboard %1.%2.%3.%4")
                                           .arg(version.segmentAt(0))
                                           .arg(version.segmentAt(1))
                                           .arg(version.segmentAt(2))
                                           .arg(version.segmentAt(3)));
    EXPECT_TRUE(form.lblVersion->font().bold());
    EXPECT_EQ(form.lblAuthor->text(), AuthorName());
    EXPECT_EQ(form.lblLine1->text(), "Support us.");
    EXPECT_EQ(form.lblLine2->text(), "Account 1");
    EXPECT_TRUE(form.lblLink->text().contains("Vornal Dashboard on the internet"));
    EXPECT_EQ(form.lblMail->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(form.btnOk->isDefault());

    // The icon is the product's logo, as the web pages show it.
    const QImage logo = QImage::fromData(LogoPng(TAboutForm::kLogoSide, TAboutForm::kLogoSide), "PNG");
    ASSERT_FALSE(logo.isNull());
    const QImage shown = form.imgIcon->pixmap().toImage();
    // Converted to the logo's format so that the pixels decide the comparison, not differing image
    // formats.
    EXPECT_EQ(shown.convertToFormat(logo.format()), logo);

    ClickLink(form.lblMail);
    ClickLink(form.lblLink);
    EXPECT_EQ(opened, (QStringList{"mailto:" + AuthorMail(), "https://vornal.example/page"}));

    form.btnOk->click();
    EXPECT_FALSE(form.isVisible());
}

TEST_F(AboutTest, OnlyMailAndWebAddressesReachTheOpener)
{
    for (const QString link : {"file:///etc/passwd", "javascript:alert(1)", "/usr/bin/xterm", "http://vornal.example/"}) {
        opened.clear();
        TAboutForm form("Vornal Dashboard", link, {}, {});
        form.show();
        ClickLink(form.lblLink);
        // Only the http address is expected at the opener; every other link leaves the list empty.
        EXPECT_EQ(opened, link.startsWith("http:") ? QStringList{link} : QStringList()) << link.toStdString();
    }
}

} // namespace
} // namespace vornal::desktop
