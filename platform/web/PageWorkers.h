#pragma once
// The threads that build pages and run event handlers, off the I/O threads.
// Each session has a queue: its jobs run one at a time, in the order queued,
// while the jobs of other sessions run beside them.
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace boost::asio {
class thread_pool;
}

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
};

class PageWorkers {
public:
    explicit PageWorkers(int threads);
    ~PageWorkers();
    PageWorkers(const PageWorkers&) = delete;
    PageWorkers& operator=(const PageWorkers&) = delete;

    // Runs the job on a worker once the jobs queued before it on that queue
    // have ended. The queue must live until its jobs have run; the job's
    // exceptions are its own business.
    void post(const std::shared_ptr<WorkQueue>& queue, std::function<void()> job);
    // Lets the running jobs end and joins the threads; jobs not yet started
    // stay in their queues.
    void stop();
    // Drops the jobs that will not run.
    static void discard(WorkQueue& queue);

private:
    void drain(const std::shared_ptr<WorkQueue>& queue);

    std::unique_ptr<boost::asio::thread_pool> pool_;
    std::atomic<bool> stopping_{false};
};

} // namespace vornal::web
