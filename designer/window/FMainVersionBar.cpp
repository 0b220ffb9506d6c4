// The main window's new-version bar: the check at start, the download of
// the update archive with its progress, and stopping both when the window goes.
#include "FMainVersionBar.h"

#include "FMain.h"
#include "FileDialogs.h"
#include "OpenDocument.h"
#include "Process.h"
#include "dsCheckVersion.h"
#include "dsMsgBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <limits>

namespace vornal::desktop {

namespace {

// The label's idle text; a download shows "Downloading..." instead, and DownloadDone puts back
// what was there before.
const QString NewVersionText = QStringLiteral("New version available. Click here to download.");

QString SettingOrEnvironment(const char* Name, const QString& Built)
{
    // A set variable wins even when empty; an empty page address then makes CheckNewVersion do
    // nothing.
    return qEnvironmentVariableIsSet(Name) ? qEnvironmentVariable(Name) : Built;
}

// A label that reports a left click.
class TClickLabel : public QLabel {
public:
    using QLabel::QLabel;
    std::function<void()> OnClick;

protected:
    // Acting on release, and only inside the label, lets a press dragged off the label cancel the
    // click.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QLabel::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick)
            OnClick();
    }
};

// Progress of 64-bit sizes on the bar's int range.
void ShowProgress(QProgressBar* Bar, qint64 Received, qint64 Total)
{
    // An unknown total (zero or less) turns the bar into a busy indicator by giving it the range 0
    // to 0.
    if (Total <= 0) {
        Bar->setRange(0, 0);
        return;
    }
    // Halving until the total fits in an int keeps the ratio; a total of 5,000,000,000 is divided
    // by 4, giving 1,250,000,000.
    qint64 divisor = 1;
    while (Total / divisor > std::numeric_limits<int>::max())
        divisor *= 2;
    Bar->setRange(0, int(Total / divisor));
    // Received is capped at Total, so the bar never runs past its end.
    Bar->setValue(int(std::min(Received, Total) / divisor));
}

// Up to four numbers separated by dots; empty when the text is not such.
QList<int> VersionNumbers(const QString& Text)
{
    // "2.10.3" gives 2, 10, 3; "1.2.3.4.5" and "2.x" give an empty list.
    const QStringList parts = Text.trimmed().split(u'.');
    if (parts.size() > 4)
        return {};
    QList<int> numbers;
    for (const QString& part : parts) {
        // At most nine digits keeps toInt inside the int range; signs, inner spaces and empty
        // parts, as in "2..3", reject the whole text.
        if (part.isEmpty() || part.size() > 9 || !std::all_of(part.begin(), part.end(), [](QChar c) {
                return c >= u'0' && c <= u'9';
            }))
            return {};
        numbers << part.toInt();
    }
    return numbers;
}

} // namespace

QString UpdatePageUrl()
{
    return SettingOrEnvironment("VORNAL_UPDATE_PAGE_URL", QStringLiteral(VORNAL_UPDATE_PAGE_URL));
}

QString UpdateArchiveUrlSetting()
{
    return SettingOrEnvironment("VORNAL_UPDATE_ARCHIVE_URL", QStringLiteral(VORNAL_UPDATE_ARCHIVE_URL));
}

bool IsNewVersion(const QString& PageText, const QVersionNumber& Running)
{
    const QString marker = QStringLiteral("Vornal Dashboard (");
    const qsizetype start = PageText.indexOf(marker);
    if (start < 0)
        return false;
    const qsizetype from = start + marker.size();
    // Only the first marker and the first ")" after it count.
    const qsizetype end = PageText.indexOf(u')', from);
    if (end < 0)
        return false;
    QList<int> offered = VersionNumbers(PageText.mid(from, end - from));
    if (offered.isEmpty())
        return false;
    // Both sides are padded to four numbers and compared in order: page "(2.1)" against running
    // 2.0.5 compares 2,1,0,0 with 2,0,5,0 and finds a new version. Running numbers past the fourth
    // are ignored.
    QList<int> running = Running.segments();
    while (offered.size() < 4)
        offered << 0;
    while (running.size() < 4)
        running << 0;
    return running.mid(0, 4) < offered;
}

void TMainForm::CreateVersionBar()
{
    // The bar starts hidden; only a check that finds a newer version shows it, and its close
    // button hides it again.
    pNewVersion = new QWidget;
    pNewVersion->setObjectName(QStringLiteral("pNewVersion"));
    pNewVersion->setFixedHeight(30);
    pNewVersion->setAutoFillBackground(true);
    QPalette palette = pNewVersion->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::ToolTipBase));
    pNewVersion->setPalette(palette);
    auto* layout = new QHBoxLayout(pNewVersion);
    layout->setContentsMargins(6, 2, 6, 2);

    imgNewVersion = new QLabel;
    imgNewVersion->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
    auto* label = new TClickLabel(NewVersionText);
    label->setObjectName(QStringLiteral("lblNewVersion"));
    QPalette navy = label->palette();
    navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
    label->setPalette(navy);
    label->setCursor(Qt::PointingHandCursor);
    label->OnClick = [this] { DownloadNewVersion(); };
    lblNewVersion = label;

    ProgressBar1 = new QProgressBar;
    ProgressBar1->setFixedSize(150, 16);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->hide();
    SpeedButton1 = new QToolButton;
    SpeedButton1->setFixedSize(16, 16);
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    connect(SpeedButton1, &QToolButton::clicked, pNewVersion, &QWidget::hide);

    layout->addWidget(imgNewVersion);
    layout->addWidget(lblNewVersion, 1);
    layout->addWidget(ProgressBar1);
    layout->addWidget(SpeedButton1);
    pNewVersion->hide();
    // The archive address is read once, when the bar is built; the field can still be set
    // afterwards.
    UpdateArchiveUrl = UpdateArchiveUrlSetting();
}

void TMainForm::CheckNewVersion(const QString& PageUrl)
{
    if (PageUrl.isEmpty())
        return;
    // Any earlier check or download is stopped and destroyed first, so starting a check also ends
    // a running download.
    StopVersionThreads();
    checkThread_ = std::make_unique<TCheckNewVersionThread>();
    checkThread_->URL = PageUrl;
    // The running version is captured by value; OnCompare sets NewVersion from the fetched page,
    // and OnDone shows the bar only when it is true.
    checkThread_->OnCompare = [running = ProductVersion()](TCheckNewVersionThread* Sender, bool& NewVersion) {
        NewVersion = IsNewVersion(Sender->PageText, running);
    };
    checkThread_->OnDone = [this](TCheckNewVersionThread* Sender) {
        if (Sender->NewVersion)
            pNewVersion->show();
    };
    checkThread_->start();
}

void TMainForm::DownloadNewVersion()
{
    // A click while a download runs is ignored; a finished thread is replaced below.
    if (downloadThread_ && downloadThread_->isRunning())
        return;
    const QString fileName =
        fileDialogs_->GetSaveFileName(this, QStringLiteral("Zip files (*.zip)"), QStringLiteral("zip"));
    // Cancelling the save chooser starts nothing.
    if (fileName.isEmpty())
        return;
    // The OnDone lambda keeps the earlier text so that DownloadDone can restore it.
    const QString before = lblNewVersion->text();
    lblNewVersion->setText(QStringLiteral("Downloading..."));
    downloadThread_ = std::make_unique<TDownloadThread>();
    downloadThread_->URL = UpdateArchiveUrl;
    downloadThread_->FileName = fileName;
    downloadThread_->CaCertificates = UpdateCaCertificates;
    downloadThread_->OnProgress = [this](TDownloadThread* Sender) {
        // The bar appears at the first progress report, not when the download starts.
        ProgressBar1->show();
        ShowProgress(ProgressBar1, Sender->Progress, Sender->ProgressMax);
    };
    downloadThread_->OnDone = [this, before](TDownloadThread* Sender) { DownloadDone(Sender, before); };
    downloadThread_->start();
}

void TMainForm::DownloadDone(TDownloadThread* Sender, const QString& LabelBefore)
{
    // A non-empty message marks a failure: the label is restored and the error is shown, but the
    // bar stays up. On success the bar is hidden and the saved archive goes to OpenDocument.
    if (!Sender->ErrorMessage.isEmpty()) {
        lblNewVersion->setText(LabelBefore);
        ProgressBar1->hide();
        ShowError(Sender->ErrorMessage);
        return;
    }
    ProgressBar1->hide();
    pNewVersion->hide();
    lblNewVersion->setText(LabelBefore);
    OpenDocument(Sender->FileName);
}

void TMainForm::StopVersionThreads()
{
    // Each thread is told to stop and waited for before the reset calls below destroy it, so no
    // QThread is destroyed while it is still running.
    for (TNetworkThread* thread : {static_cast<TNetworkThread*>(checkThread_.get()),
                                   static_cast<TNetworkThread*>(downloadThread_.get())})
        if (thread) {
            thread->Stop();
            thread->wait();
        }
    checkThread_.reset();
    downloadThread_.reset();
}

} // namespace vornal::desktop
