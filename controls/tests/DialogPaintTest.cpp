// Dialogs paint their client area when they are first shown. Only a window
// system shows what reached the screen: the cases run on xcb under Xvfb (the
// CTest entry dialog_paint_xcb) and are skipped on other platforms.
#include "FTxtWizard.h"
#include "FXmlWizard.h"
#include "PreviewTestSupport.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWindow>
#include <gtest/gtest.h>

namespace vornal {
namespace {

// The share of the window's pixels on the screen that differ from what the
// window paints of itself: near 0 once painted, large while the screen still
// shows black or what lay beneath.
double UnpaintedShare(QWidget& window)
{
    const QImage shown =
        window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage painted = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (shown.isNull() || shown.size() != painted.size())
        return 1.0;
    qint64 differing = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb a = shown.pixel(x, y), b = painted.pixel(x, y);
            if (qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b)) > 12)
                ++differing;
        }
    return double(differing) / double(qint64(shown.width()) * shown.height());
}

// Runs Open, which shows a modal dialog; once the dialog is exposed, waits up
// to two seconds for it to be painted and closes it. The unpainted share seen last.
double UnpaintedShareOfTheNextDialog(const std::function<void()>& open)
{
    double share = -1;
    QElapsedTimer exposed;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || !dialog->windowHandle() || !dialog->windowHandle()->isExposed())
            return;
        if (!exposed.isValid())
            exposed.start();
        share = UnpaintedShare(*dialog);
        if (share < 0.05 || exposed.elapsed() > 2000) {
            poll.stop();
            dialog->close();
        }
    });
    poll.start(20);
    open();
    return share;
}

class DialogPaint : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs the xcb platform (CTest runs it as dialog_paint_xcb under Xvfb)";
    }
    static void WriteFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QTemporaryDir dir;
};

// Each opens its dialog from a window that is itself modal, as the designer
// shows the preview and the wizards.
TEST_F(DialogPaint, ThePreviewsPrintAndExportDialogs)
{
    using namespace printtest;
    PreviewFixture f;
    f.preview.ShowMaximized = true;
    QStringList failed;
    QTimer::singleShot(0, [&] {
        TPrintPreviewForm& form = *f.preview.Form();
        const struct {
            const char* what;
            QToolButton* button;
        } cases[] = {{"print", form.bPrint}, {"export to PDF", form.bPdf}, {"export to JPG", form.bJpg}};
        for (const auto& c : cases) {
            const double share = UnpaintedShareOfTheNextDialog([&] { c.button->click(); });
            if (!(share < 0.05))
                failed << QStringLiteral("%1: %2").arg(QLatin1String(c.what)).arg(share);
        }
        form.close();
    });
    f.preview.ShowPreview(true);
    EXPECT_EQ(failed, QStringList());
}

TEST_F(DialogPaint, TheImportWizardsAdvancedSettings)
{
    WriteFile(dir.filePath("orders.csv"), "id;name\r\n1;Ann\r\n2;Bob\r\n");
    TTxtImportWizardForm text;
    text.FileName = dir.filePath("orders.csv");
    double share = -1;
    QTimer::singleShot(0, [&] {
        while (text.GetPageNo() < 3)
            text.btnNext->click();
        share = UnpaintedShareOfTheNextDialog([&] { text.btnAdvanced->click(); });
        text.reject();
    });
    text.exec();
    EXPECT_LT(share, 0.05) << "text";

    WriteFile(dir.filePath("people.xml"), "<people><person><name>Ann</name></person></people>");
    TXmlImportWizardForm xml;
    xml.LoadFile(dir.filePath("people.xml"));
    QTimer::singleShot(0, [&] {
        share = UnpaintedShareOfTheNextDialog([&] { xml.btnAdvanced->click(); });
        xml.reject();
    });
    xml.exec();
    EXPECT_LT(share, 0.05) << "XML";
}

} // namespace
} // namespace vornal
