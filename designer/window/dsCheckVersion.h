#pragma once
// The two worker threads of the designer: the new-version check and the
// update download. Each runs its own network access and event loop; what
// they report reaches the thread that created them (the GUI thread) through
// queued calls, which are dropped when the thread object is gone. The owner
// calls Stop() and wait() before it frees a thread.
#include <QList>
#include <QMutex>
#include <QSslCertificate>
#include <QString>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <functional>

class QEventLoop;
class QIODevice;

namespace vornal::desktop {

// What both threads share: the error message, the timeouts, Stop() and one
// GET on the worker thread.
class TNetworkThread : public QThread {
    Q_OBJECT
public:
    using QThread::QThread;
    ~TNetworkThread() override;

    QString ErrorMessage;
    // No answer (headers) within ConnectTimeoutMs, or no data for
    // TransferTimeoutMs afterwards, ends the request.
    int ConnectTimeoutMs = 10000;
    int TransferTimeoutMs = 30000;
    // Trusted certificate authorities for https; empty: the system's.
    QList<QSslCertificate> CaCertificates;

    // Aborts the running request; the thread then ends soon.
    void Stop();

protected:
    // GETs Url with the User-Agent "Mozilla/4.0", following redirects that
    // are not less safe; the body goes to Data as it arrives, progress
    // (received, total or 0) to Progress. Throws with the error on failure.
    void Get(const QUrl& Url, const std::function<void(const QByteArray&)>& Data,
             const std::function<void(qint64, qint64)>& Progress = {});
    // Runs Call later on the creating thread unless this object is gone.
    void Synchronize(std::function<void()> Call);

private:
    QMutex mutex_;
    QEventLoop* loop_ = nullptr;
    std::atomic<bool> stopped_ = false;
};

// Fetches a page and lets OnCompare decide whether a newer version is offered.
class TCheckNewVersionThread : public TNetworkThread {
    Q_OBJECT
public:
    using TNetworkThread::TNetworkThread;

    QString URL;
    QString PageText;
    bool NewVersion = false;
    // Called on the worker thread with PageText filled.
    std::function<void(TCheckNewVersionThread* Sender, bool& NewVersion)> OnCompare;
    // Called once on the creating thread when the thread ends.
    std::function<void(TCheckNewVersionThread* Sender)> OnDone;

protected:
    void run() override;
};

// Downloads an https file that must match its published SHA-256 (the same
// address + ".sha256"); the target file is replaced only by a verified file.
class TDownloadThread : public TNetworkThread {
    Q_OBJECT
public:
    using TNetworkThread::TNetworkThread;

    QString URL;
    QString FileName;
    // The last report, set on the creating thread just before OnProgress.
    qint64 Progress = 0;
    qint64 ProgressMax = 0;
    std::function<void(TDownloadThread* Sender)> OnProgress;
    std::function<void(TDownloadThread* Sender)> OnDone;

protected:
    void run() override;

private:
    void Download();
};

} // namespace vornal::desktop
