/*
 * Runs blocking HTTP GETs on worker threads for the version check and the update download. Get
 * drives one request through a local QEventLoop and feeds the body to a caller's sink; a finished
 * reply, an idle timeout, a failing sink or Stop() ends the loop. The download reads the published
 * SHA-256 first, then streams the file into a QSaveFile while hashing it, and commits only on a
 * match. Results reach the creating thread through Synchronize.
 */
#include "dsCheckVersion.h"

#include "Exception.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSslConfiguration>
#include <QTimer>

#include <exception>

namespace vornal::desktop {

TNetworkThread::~TNetworkThread()
{
    // Stop() ends a running Get and wait() blocks until run() returns, so no worker code runs
    // after the members are freed.
    Stop();
    wait();
}

void TNetworkThread::Stop()
{
    // Same lock as Get's stopped_ check and loop_ assignment: either Get sees stopped_ before
    // starting, or Stop sees loop_ and queues quit into it, which leaves the reply unfinished so
    // Get aborts with "Operation canceled".
    QMutexLocker lock(&mutex_);
    stopped_ = true;
    if (loop_)
        QMetaObject::invokeMethod(loop_, "quit", Qt::QueuedConnection);
}

void TNetworkThread::Synchronize(std::function<void()> Call)
{
    // Queued with this as context, so Call runs on the thread this object belongs to; the QPointer
    // check skips Call if the object was deleted before delivery.
    QPointer<TNetworkThread> self(this);
    QMetaObject::invokeMethod(
        this, [self, Call = std::move(Call)] {
            if (self)
                Call();
        },
        Qt::QueuedConnection);
}

void TNetworkThread::Get(const QUrl& Url, const std::function<void(const QByteArray&)>& Data,
                         const std::function<void(qint64, qint64)>& Progress)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(Url);
    request.setRawHeader("User-Agent", "Mozilla/4.0");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    if (!CaCertificates.isEmpty()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.setCaCertificates(CaCertificates);
        request.setSslConfiguration(ssl);
    }

    QEventLoop loop;
    QString timeoutError;
    QTimer idle;
    idle.setSingleShot(true);
    std::unique_ptr<QNetworkReply> reply;
    {
        QMutexLocker lock(&mutex_);
        if (stopped_)
            throw Exception(QStringLiteral("Operation canceled"));
        loop_ = &loop;
        reply.reset(manager.get(request));
    }
    // timeoutError tells a timeout apart from Stop() once the loop has ended, since both leave the
    // reply unfinished.
    QObject::connect(&idle, &QTimer::timeout, &loop, [&] {
        timeoutError = QStringLiteral("The server did not answer in time.");
        loop.quit();
    });
    // Headers switch the limit from ConnectTimeoutMs to TransferTimeoutMs; each readyRead restarts
    // it.
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &idle, [&] { idle.start(TransferTimeoutMs); });
    // Nothing may be thrown through the event loop: a failing sink ends it.
    std::exception_ptr sinkError;
    const auto take = [&] {
        try {
            Data(reply->readAll());
        } catch (...) {
            sinkError = std::current_exception();
            loop.quit();
        }
    };
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        idle.start(TransferTimeoutMs);
        // Chunks of an error answer (status 300 or more, or a reply error) are left unread here;
        // after a sink failure nothing more is passed.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (!sinkError && reply->error() == QNetworkReply::NoError && status < 300)
            take();
    });
    if (Progress)
        QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &loop,
                         [&](qint64 received, qint64 total) { Progress(received, total < 0 ? 0 : total); });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    idle.start(ConnectTimeoutMs);
    if (!reply->isFinished())
        loop.exec();
    {
        QMutexLocker lock(&mutex_);
        loop_ = nullptr;
    }
    if (sinkError) {
        reply->abort();
        std::rethrow_exception(sinkError);
    }
    if (!reply->isFinished()) {
        reply->abort();
        throw Exception(timeoutError.isEmpty() ? QStringLiteral("Operation canceled") : timeoutError);
    }
    if (reply->error() != QNetworkReply::NoError)
        throw Exception(reply->errorString());
    Data(reply->readAll());
}

void TCheckNewVersionThread::run()
{
    // Reset so a rerun does not report the previous result; OnDone is queued even on failure, with
    // ErrorMessage set.
    NewVersion = false;
    ErrorMessage.clear();
    PageText.clear();
    try {
        QByteArray page;
        Get(QUrl(URL), [&](const QByteArray& bytes) { page += bytes; });
        PageText = QString::fromUtf8(page);
        if (OnCompare)
            OnCompare(this, NewVersion);
    } catch (const std::exception& e) {
        ErrorMessage = QString::fromUtf8(e.what());
    }
    if (OnDone)
        Synchronize([this] { OnDone(this); });
}

void TDownloadThread::run()
{
    ErrorMessage.clear();
    try {
        Download();
    } catch (const std::exception& e) {
        ErrorMessage = QString::fromUtf8(e.what());
    }
    if (OnDone)
        Synchronize([this] { OnDone(this); });
}

void TDownloadThread::Download()
{
    const QUrl url(URL);
    // Checked before any request, so a non-https address fetches neither the checksum nor the
    // file.
    if (!url.isValid() || url.scheme().compare(u"https", Qt::CaseInsensitive) != 0)
        throw Exception(QStringLiteral("Update address must use HTTPS."));

    QByteArray published;
    // Appending stops once 4096 bytes or more are held; only the leading digest is used.
    Get(QUrl(URL + QStringLiteral(".sha256")), [&](const QByteArray& bytes) {
        if (published.size() < 4096)
            published += bytes;
    });
    // Leading whitespace, then exactly 64 hex digits not followed by a further hex digit; a
    // trailing file name is ignored, while 63 or 65 digits in a row fail.
    static const QRegularExpression digest(QStringLiteral("^\\s*([0-9A-Fa-f]{64})(?![0-9A-Fa-f])"));
    const QRegularExpressionMatch match = digest.match(QString::fromLatin1(published));
    if (!match.hasMatch())
        throw Exception(QStringLiteral("Update checksum file is not valid."));
    const QByteArray expected = match.captured(1).toLower().toLatin1();

    // Unbuffered: a short write (a full disk) shows in each write's count.
    QSaveFile file(FileName);
    // Nothing replaces FileName until commit(); an exception leaving this function discards the
    // temporary file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw Exception(QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, file.errorString()));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    Get(
        url,
        [&](const QByteArray& bytes) {
            hash.addData(bytes);
            if (file.write(bytes) != bytes.size())
                throw Exception(QStringLiteral("Cannot write file \"%1\". %2").arg(FileName, file.errorString()));
        },
        [this](qint64 received, qint64 total) {
            // Progress and ProgressMax are written inside the queued call, on the creating thread,
            // so OnProgress reads them there without locking.
            if (OnProgress)
                Synchronize([this, received, total] {
                    Progress = received;
                    ProgressMax = total;
                    OnProgress(this);
                });
        });
    if (hash.result().toHex() != expected) {
        file.cancelWriting();
        throw Exception(QStringLiteral("Downloaded file does not match its checksum."));
    }
    if (!file.commit())
        throw Exception(QStringLiteral("Cannot write file \"%1\". %2").arg(FileName, file.errorString()));
}

} // namespace vornal::desktop
