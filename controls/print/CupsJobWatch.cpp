/*
 * Follows one CUPS print job on a background thread and reports it in words. FollowCupsJob starts
 * a TCupsJobWatch, which opens its own HTTP connection and polls the job's attributes and then
 * those of its printer. It builds a notice from them with CupsJobNotice and queues each changed,
 * non-empty notice to the callback, on the thread that owns the watch object. It stops when
 * CupsJobEnded says the job is over, a read fails, or the shared cancel flag is set. CupsNewestJob
 * finds the job id to follow by title.
 */
#include "CupsJobWatch.h"

#include "CupsServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QThread>
#include <cups/cups.h>

#include <atomic>

namespace vornal {

namespace {

// How often a job is read: often at first, when most jobs end, then less.
constexpr int kFirstPollMs = 500;
// After kFirstPhaseMs, the job is read every kLaterPollMs instead of every kFirstPollMs.
constexpr int kLaterPollMs = 2000;
constexpr int kFirstPhaseMs = 30000;
constexpr int kConnectMs = 5000;
// How long one request may wait for its answer.
constexpr int kAnswerMs = 30000;

// Builds a request that names its target by URI, the current CUPS user, and the attributes wanted
// back. cupsDoRequest frees the request it is given, so the caller keeps no pointer to it.
ipp_t* NewRequest(ipp_op_t Operation, const char* UriName, const QByteArray& Uri,
                  std::initializer_list<const char*> Attributes)
{
    ipp_t* request = ippNewRequest(Operation);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, UriName, nullptr, Uri.constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(Attributes.size()),
                  nullptr, Attributes.begin());
    return request;
}

// The first value of the attribute, trimmed; empty when the answer lacks the attribute with that
// name and tag.
QString TextOf(ipp_t* Response, const char* Name, ipp_tag_t Tag)
{
    ipp_attribute_t* attribute = ippFindAttribute(Response, Name, Tag);
    return attribute ? QString::fromUtf8(ippGetString(attribute, 0, nullptr)).trimmed() : QString();
}

class TCupsJobWatch : public QThread {
public:
    TCupsJobWatch(TCupsServer Server, int Id, std::function<void(const QString&, bool)> OnNotice)
        : server_(std::move(Server)), id_(Id), onNotice_(std::move(OnNotice))
    {
    }
    // Setting the flag stops the poll loop, a connect in progress and a waiting request. wait()
    // then keeps the members alive until run has returned.
    ~TCupsJobWatch() override
    {
        std::atomic_ref<int>(cancel_).store(1);
        wait();
    }

protected:
    void run() override
    {
        // The address of cancel_ lets httpConnect2 give up its connection attempt as soon as the
        // flag turns non-zero.
        http_t* http = httpConnect2(server_.Host.constData(), server_.Port, nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                    kConnectMs, &cancel_);
        if (!http)
            return;
        // Every 0.25 s while an answer is awaited, CUPS calls stillWaiting, which can give the
        // request up.
        httpSetTimeout(http, 0.25, &TCupsJobWatch::stillWaiting, this);
        QElapsedTimer timer;
        timer.start();
        QString told;
        TCupsJobState state;
        while (!cancelled() && readJob(http, state)) {
            const QString notice = CupsJobNotice(id_, state);
            const bool ended = CupsJobEnded(state.Job);
            // A notice the same as the last one sent is not sent again, and nothing more is queued
            // once cancelling has begun.
            if (!notice.isEmpty() && notice != told && !cancelled()) {
                told = notice;
                // Queued to the watch object, which belongs to the thread that created it, so
                // onNotice_ runs in that thread's event loop and not on this one.
                QMetaObject::invokeMethod(
                    this, [this, notice, ended] { onNotice_(notice, ended); }, Qt::QueuedConnection);
            }
            if (ended)
                break;
            // At 10 s the next read comes 500 ms later; at 40 s, 2000 ms later.
            const int poll = timer.elapsed() < kFirstPhaseMs ? kFirstPollMs : kLaterPollMs;
            // Sleeping in 50 ms steps lets a cancel take effect within about 50 ms.
            for (int slept = 0; slept < poll && !cancelled(); slept += 50)
                msleep(50);
        }
        httpClose(http);
    }

private:
    bool cancelled() { return std::atomic_ref<int>(cancel_).load() != 0; }

    // CUPS asks this while a request waits: 0 gives it up.
    static int stillWaiting(http_t*, void* data)
    {
        auto* watch = static_cast<TCupsJobWatch*>(data);
        // Gives up a request once the watch is cancelled or after kAnswerMs since request_ was
        // started.
        return !watch->cancelled() && watch->request_.elapsed() < kAnswerMs ? 1 : 0;
    }

    // Returns false, which ends the watch, when the job's state cannot be read. The printer is
    // asked about only when the job names one, and a failed printer read still returns true with
    // the printer fields left cleared.
    bool readJob(http_t* http, TCupsJobState& state)
    {
        // Restarted before each of the two requests, so kAnswerMs holds per request and not per
        // poll.
        request_.start();
        const QByteArray uri = QStringLiteral("ipp://localhost/jobs/%1").arg(id_).toUtf8();
        ipp_t* job = cupsDoRequest(
            http, NewRequest(IPP_OP_GET_JOB_ATTRIBUTES, "job-uri", uri,
                             {"job-state", "job-printer-state-message", "job-printer-uri"}),
            "/");
        ipp_attribute_t* jobState = job ? ippFindAttribute(job, "job-state", IPP_TAG_ENUM) : nullptr;
        if (!jobState) {
            ippDelete(job);
            return false;
        }
        state.Job = ippGetInteger(jobState, 0);
        state.JobMessage = TextOf(job, "job-printer-state-message", IPP_TAG_TEXT);
        const QByteArray printerUri = TextOf(job, "job-printer-uri", IPP_TAG_URI).toUtf8();
        ippDelete(job);

        // Cleared so that a failed or skipped printer read does not leave the previous poll's
        // state behind.
        state.Printer = 0;
        state.PrinterMessage.clear();
        request_.start();
        if (printerUri.isEmpty())
            return true;
        ipp_t* printer = cupsDoRequest(http,
                                       NewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, "printer-uri", printerUri,
                                                  {"printer-state", "printer-state-message"}),
                                       "/");
        if (ipp_attribute_t* printerState = printer ? ippFindAttribute(printer, "printer-state", IPP_TAG_ENUM) : nullptr)
            state.Printer = ippGetInteger(printerState, 0);
        if (printer)
            state.PrinterMessage = TextOf(printer, "printer-state-message", IPP_TAG_TEXT);
        ippDelete(printer);
        return true;
    }

    TCupsServer server_;
    int id_;
    std::function<void(const QString&, bool)> onNotice_;
    // The alignment that std::atomic_ref requires, since the flag is written by the destructor's
    // thread and read by this thread and by CUPS.
    QElapsedTimer request_; // since the current request was sent
    // Also read by CUPS while it connects.
    alignas(std::atomic_ref<int>::required_alignment) int cancel_ = 0;
};

} // namespace

// Searches only the current user's jobs on the printer, finished ones included, for an exact title
// match and returns the highest id, or 0 when no job matches.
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

bool CupsJobEnded(int JobState)
{
    // IPP job states grow as a job progresses: canceled, aborted and completed are the last three,
    // so any of them counts as ended.
    return JobState >= IPP_JSTATE_CANCELED;
}

// Gives no notice for a job that is processing or completed, or pending on a printer that is not
// stopped. For job 12 held on a stopped printer with the job message "paper" the result is "job 12
// is held: the printer is stopped: paper".
QString CupsJobNotice(int Id, const TCupsJobState& State)
{
    const bool printerStopped = State.Printer == IPP_PSTATE_STOPPED;
    QString what;
    switch (State.Job) {
    case IPP_JSTATE_PENDING:
        if (!printerStopped)
            return {};
        what = QStringLiteral("is waiting");
        break;
    case IPP_JSTATE_HELD: what = QStringLiteral("is held"); break;
    case IPP_JSTATE_STOPPED: what = QStringLiteral("is stopped"); break;
    case IPP_JSTATE_CANCELED: what = QStringLiteral("was cancelled"); break;
    case IPP_JSTATE_ABORTED: what = QStringLiteral("was aborted"); break;
    default: return {};
    }
    QStringList parts{QStringLiteral("job %1 %2").arg(Id).arg(what)};
    if (printerStopped && !CupsJobEnded(State.Job))
        parts << QStringLiteral("the printer is stopped");
    if (!State.JobMessage.isEmpty())
        parts << State.JobMessage;
    // What the printer says matters while the job waits on it.
    if (!CupsJobEnded(State.Job) && !State.PrinterMessage.isEmpty() && State.PrinterMessage != State.JobMessage)
        parts << State.PrinterMessage;
    return parts.join(QStringLiteral(": "));
}

// Parenting the watch to the application keeps it alive after the caller returns; deleteLater
// frees it once run ends, and its destructor waits for run if the application deletes it first.
void FollowCupsJob(int Id, std::function<void(const QString& Notice, bool Ended)> OnNotice)
{
    auto* watch = new TCupsJobWatch(CurrentCupsServer(), Id, std::move(OnNotice));
    watch->setParent(QCoreApplication::instance());
    QObject::connect(watch, &QThread::finished, watch, &QObject::deleteLater);
    watch->start();
}

} // namespace vornal
