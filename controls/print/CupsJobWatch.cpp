#include "CupsJobWatch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cups/cups.h>

#include <atomic>

namespace vornal {

namespace {

// How long a job is followed after the hand-over, and how often it is read.
constexpr int kFollowMs = 120000;
constexpr int kPollMs = 500;
constexpr int kConnectMs = 5000;

struct TServerAddress {
    QByteArray host;
    int port = 0;
};

TServerAddress currentServer()
{
    return {QByteArray(cupsServer()), ippPort()};
}

http_t* connectTo(const TServerAddress& server, int milliseconds, int* cancel)
{
    return httpConnect2(server.host.constData(), server.port, nullptr, AF_UNSPEC, cupsEncryption(), 1, milliseconds,
                        cancel);
}

class TCupsJobWatch : public QThread {
public:
    TCupsJobWatch(TServerAddress Server, int Id, std::function<void(const QString&)> OnFailure)
        : server_(std::move(Server)), id_(Id), onFailure_(std::move(OnFailure))
    {
    }
    ~TCupsJobWatch() override
    {
        std::atomic_ref<int>(cancel_).store(1);
        wait();
    }

protected:
    void run() override
    {
        http_t* http = connectTo(server_, kConnectMs, &cancel_);
        if (!http)
            return;
        QElapsedTimer timer;
        timer.start();
        while (!cancelled() && timer.elapsed() < kFollowMs) {
            int state = 0;
            QString message;
            if (!readJob(http, state, message))
                break;
            if (state >= IPP_JSTATE_STOPPED) {
                const QString reason = CupsJobFailure(id_, state, message);
                if (!reason.isEmpty() && !cancelled())
                    QMetaObject::invokeMethod(this, [this, reason] { onFailure_(reason); }, Qt::QueuedConnection);
                if (state != IPP_JSTATE_STOPPED || !reason.isEmpty())
                    break;
            }
            for (int slept = 0; slept < kPollMs && !cancelled(); slept += 50)
                msleep(50);
        }
        httpClose(http);
    }

private:
    bool cancelled() { return std::atomic_ref<int>(cancel_).load() != 0; }

    bool readJob(http_t* http, int& state, QString& message) const
    {
        ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
        const QByteArray uri = QStringLiteral("ipp://localhost/jobs/%1").arg(id_).toUtf8();
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.constData());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
        static const char* const kAttributes[] = {"job-state", "job-printer-state-message"};
        ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, kAttributes);
        ipp_t* response = cupsDoRequest(http, request, "/");
        if (!response)
            return false;
        ipp_attribute_t* stateAttr = ippFindAttribute(response, "job-state", IPP_TAG_ENUM);
        ipp_attribute_t* messageAttr = ippFindAttribute(response, "job-printer-state-message", IPP_TAG_TEXT);
        state = stateAttr ? ippGetInteger(stateAttr, 0) : 0;
        message = messageAttr ? QString::fromUtf8(ippGetString(messageAttr, 0, nullptr)) : QString();
        ippDelete(response);
        return stateAttr != nullptr;
    }

    TServerAddress server_;
    int id_;
    std::function<void(const QString&)> onFailure_;
    // Also read by CUPS while it connects.
    alignas(std::atomic_ref<int>::required_alignment) int cancel_ = 0;
};

} // namespace

int CupsNewestJob(const QString& Printer, const QString& Title)
{
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, Printer.toUtf8().constData(), 1, CUPS_WHICHJOBS_ALL);
    int newest = 0;
    for (int i = 0; i < count; ++i)
        if (QString::fromUtf8(jobs[i].title) == Title)
            newest = std::max(newest, jobs[i].id);
    cupsFreeJobs(count, jobs);
    return newest;
}

QString CupsJobFailure(int Id, int State, const QString& PrinterMessage)
{
    QString what;
    switch (State) {
    case IPP_JSTATE_STOPPED: what = QStringLiteral("stopped"); break;
    case IPP_JSTATE_CANCELED: what = QStringLiteral("cancelled"); break;
    case IPP_JSTATE_ABORTED: what = QStringLiteral("aborted"); break;
    default: return {};
    }
    const QString reason = QStringLiteral("job %1 was %2").arg(Id).arg(what);
    return PrinterMessage.trimmed().isEmpty() ? reason : reason + QStringLiteral(": ") + PrinterMessage.trimmed();
}

void FollowCupsJob(int Id, std::function<void(const QString& Reason)> OnFailure)
{
    auto* watch = new TCupsJobWatch(currentServer(), Id, std::move(OnFailure));
    watch->setParent(QCoreApplication::instance());
    QObject::connect(watch, &QThread::finished, watch, &QObject::deleteLater);
    watch->start();
}

QString CupsServerName()
{
    const TServerAddress server = currentServer();
    if (server.host.startsWith('/'))
        return QString::fromUtf8(server.host);
    return QStringLiteral("%1:%2").arg(QString::fromUtf8(server.host)).arg(server.port);
}

bool CupsServerReachable(int Milliseconds)
{
    http_t* http = connectTo(currentServer(), Milliseconds, nullptr);
    if (http)
        httpClose(http);
    return http != nullptr;
}

} // namespace vornal
