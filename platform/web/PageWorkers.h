#pragma once
// The threads that build pages and run event handlers, off the I/O threads.
// Each session has a queue: its jobs run one at a time, in the order queued,
// while the jobs of other sessions run beside them.
//
// A job waiting on a database (BlockingWork) gives up its place among the
// page builders while it waits, so that quick pages are not held up by slow
// queries; up to a bound such waits run beside the builders, and past it a
// job waits for a place without holding a builder's. An owner without a wait
// takes one past the bound, so that the slow queries of others never hold up
// a user's quick ones. The jobs of one owner (the user a session logged in
// as) run only up to a share at once.
#include "BlockingWork.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace vornal::web {

class WorkQueue {
public:
    // Jobs queued and not yet started, or running.
    bool busy() const;
    // Calls the function at once on this thread when no job is queued or
    // running, holding back the jobs posted meanwhile until it returns;
    // answers whether it was called. For short work that needs no worker.
    template <class F>
    bool runIfIdle(F&& f)
    {
        std::lock_guard lock(mutex_);
        if (running_ || !jobs_.empty())
            return false;
        f();
        return true;
    }

private:
    friend class PageWorkers;
    mutable std::mutex mutex_;
    std::deque<std::function<void()>> jobs_;
    bool running_ = false;
    std::string owner_; // guarded by the pool's lock
};

struct WorkerLimits {
    int pages = 32;   // jobs building pages at once
    int queries = 64; // jobs waiting on a database at once, besides those
    int perOwner = 8; // jobs of one owner's sessions at once
};

class PageWorkers : private BlockingWorkPool {
public:
    explicit PageWorkers(WorkerLimits limits);
    ~PageWorkers();
    PageWorkers(const PageWorkers&) = delete;
    PageWorkers& operator=(const PageWorkers&) = delete;

    // Runs the job on a worker once the jobs queued before it on that queue
    // have ended and the owner (empty: none) is within its share. The queue
    // must live until its jobs have run; the job's exceptions are its own
    // business.
    void post(const std::shared_ptr<WorkQueue>& queue, const std::string& owner, std::function<void()> job);
    // Lets the running jobs end and joins the threads; jobs not yet started
    // stay in their queues.
    void stop();
    // Drops the jobs that will not run.
    static void discard(WorkQueue& queue);

private:
    void run();
    // Runs the queue's next job; true when more are queued.
    bool runNext(WorkQueue& queue);
    // The first ready queue whose owner is within its share, taken off the list.
    std::shared_ptr<WorkQueue> takeLocked();
    void wakeLocked();
    bool mayWaitLocked(const std::string& owner) const;
    void enterBlocking() override;
    void leaveBlocking() override;

    const WorkerLimits limits_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable wait_; // a database wait place came free
    std::list<std::shared_ptr<WorkQueue>> ready_;
    std::unordered_map<std::string, int> byOwner_; // running jobs by owner
    std::unordered_map<std::string, int> waitsByOwner_; // jobs waiting on a database by owner
    int building_ = 0; // jobs running and not waiting on a database
    int waiting_ = 0;  // jobs waiting on a database
    int queued_ = 0;   // jobs waiting for a place to wait on a database
    int idle_ = 0;     // threads without a job
    std::vector<std::thread> threads_;
    bool stopping_ = false;
};

} // namespace vornal::web
