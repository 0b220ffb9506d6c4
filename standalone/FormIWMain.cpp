/*
 * A window that runs one web server and shows its state. The constructor builds labels and buttons
 * and starts the server right away. startServer makes a fresh TIWServerController and starts its
 * server; if this throws, the controller is dropped and the message is shown. stopServer moves the
 * controller into a QThread whose only work is destroying it, so the window stays responsive while
 * the server shuts down, and stopped() clears the thread when it finishes. showState sets every
 * label and button from isRunning and isStopping, and is called after each of these steps.
 */
#include "FormIWMain.h"

#include "Exception.h"
#include "ProductLogo.h"
#include "ServerAddress.h"
#include "ServerController.h"
#include "WebServer.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace vornal::web {

namespace {

// Returns the label it is given, so it can be named inside the member initializer list.
QLabel* named(QLabel* label, const char* name)
{
    label->setObjectName(QLatin1String(name));
    return label;
}

} // namespace

TFormIWMain::TFormIWMain(QWidget* parent)
    : QWidget(parent),
      statusLabel_(named(new QLabel, "StatusLabel")),
      listenLabel_(named(new QLabel, "ListenLabel")),
      addressLabel_(named(new QLabel, "AddressLabel")),
      errorLabel_(named(new QLabel, "ErrorLabel")),
      startButton_(new QPushButton(tr("&Start"))),
      stopButton_(new QPushButton(tr("S&top")))
{
    setWindowTitle(QString::fromLatin1(TIWServerController::Description));
    QPixmap logo;
    logo.loadFromData(LogoPng(64, 64), "PNG");
    setWindowIcon(logo);

    auto* logoLabel = new QLabel;
    logoLabel->setPixmap(logo);
    auto* title = new QLabel(QStringLiteral("<b style=\"font-size:large\">%1</b><br>%2")
                                 .arg(QString::fromLatin1(TIWServerController::Description), tr("Web dashboard server")));
    auto* header = new QHBoxLayout;
    header->addWidget(logoLabel);
    header->addWidget(title, 1);

    addressLabel_->setTextFormat(Qt::RichText);
    addressLabel_->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // The address label shows a link that opens in the system browser when clicked.
    addressLabel_->setOpenExternalLinks(true);
    listenLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    errorLabel_->setWordWrap(true);
    errorLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    errorLabel_->setStyleSheet(QStringLiteral("color: #c0392b"));

    auto* form = new QFormLayout;
    form->addRow(tr("Status:"), statusLabel_);
    form->addRow(tr("Listening on:"), listenLabel_);
    form->addRow(tr("Address:"), addressLabel_);

    startButton_->setObjectName(QStringLiteral("StartButton"));
    stopButton_->setObjectName(QStringLiteral("StopButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(startButton_);
    buttons->addWidget(stopButton_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addSpacing(8);
    layout->addLayout(form);
    layout->addWidget(errorLabel_);
    layout->addStretch(1);
    layout->addLayout(buttons);
    setMinimumWidth(420);

    connect(startButton_, &QPushButton::clicked, this, &TFormIWMain::startServer);
    connect(stopButton_, &QPushButton::clicked, this, &TFormIWMain::stopServer);
    // The buttons are connected first, and the state shown after this start reflects whether it
    // succeeded.
    startServer();
}

TFormIWMain::~TFormIWMain()
{
    // A QThread destroyed while it is still running aborts the program, so the destructor waits
    // for any stop in progress to finish.
    if (stopping_)
        stopping_->wait();
}

bool TFormIWMain::isRunning() const
{
    return controller_ && controller_->server().isRunning();
}

QString TFormIWMain::address() const
{
    if (!isRunning())
        return {};
    const Server& server = controller_->server();
    return BrowserUrl(QString::fromStdString(server.config().host), server.port());
}

void TFormIWMain::startServer()
{
    // Starting while a stop is in progress is refused, so two controllers never exist at the same
    // time.
    if (isRunning() || isStopping())
        return;
    QString error;
    try {
        controller_ = std::make_unique<TIWServerController>();
        controller_->server().start();
    } catch (const Exception& e) {
        error = e.message();
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
    }
    // After a failed start no controller is kept, so isRunning is false and Start is enabled
    // again.
    if (!error.isEmpty())
        controller_.reset();
    showState(error);
}

void TFormIWMain::stopServer()
{
    if (!controller_ || isStopping())
        return;
    // The controller goes with the server: a start makes a new one.
    stopping_ = QThread::create([controller = std::move(controller_)]() mutable { controller.reset(); });
    // Parenting the thread to the window keeps it from outliving the window.
    stopping_->setParent(this);
    // The window lives in the GUI thread, so finished is delivered there as a queued call.
    connect(stopping_, &QThread::finished, this, &TFormIWMain::stopped);
    stopping_->start();
    showState({});
}

void TFormIWMain::stopped()
{
    // The thread object has just emitted the signal, so it is deleted later rather than here.
    stopping_->deleteLater();
    stopping_ = nullptr;
    showState({});
}

void TFormIWMain::closeEvent(QCloseEvent* event)
{
    // The window closes at once; any stop it starts is waited for in the destructor.
    stopServer();
    event->accept();
}

void TFormIWMain::showState(const QString& error)
{
    const bool running = isRunning();
    statusLabel_->setText(running ? tr("Running") : isStopping() ? tr("Stopping...") : tr("Stopped"));
    if (running) {
        const Server& server = controller_->server();
        listenLabel_->setText(tr("%1, port %2").arg(QString::fromStdString(server.config().host)).arg(server.port()));
        // The URL is escaped because it is placed inside rich text.
        const QString url = address().toHtmlEscaped();
        addressLabel_->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(url));
    } else {
        listenLabel_->setText(QStringLiteral("-"));
        addressLabel_->setText(QStringLiteral("-"));
    }
    errorLabel_->setText(error);
    errorLabel_->setVisible(!error.isEmpty());
    // Start is enabled only when the server is neither running nor stopping, and Stop only while
    // it runs; during a stop both are disabled.
    startButton_->setEnabled(!running && !isStopping());
    stopButton_->setEnabled(running);
}

} // namespace vornal::web
