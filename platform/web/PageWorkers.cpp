#include "PageWorkers.h"

#include <QDebug>

#include <algorithm>

namespace vornal::web {

namespace {

// The owner of the job the calling worker runs.
thread_local std::string runningOwner;

} // namespace

bool WorkQueue::busy() const
{
    std::lock_guard lock(mutex_);
    return running_ || !jobs_.empty();
}

PageWorkers::PageWorkers(WorkerLimits limits) : limits_(limits) {}

PageWorkers::~PageWorkers()
{
    stop();
}

void PageWorkers::post(const std::shared_ptr<WorkQueue>& queue, const std::string& owner, std::function<void()> job)
{
    {
        std::lock_guard lock(queue->mutex_);
        queue->jobs_.push_back(std::move(job));
        if (queue->running_)
            return; // the worker running the queue takes it
        queue->running_ = true;
    }
    std::lock_guard lock(mutex_);
    queue->owner_ = owner;
    ready_.push_back(queue);
    wakeLocked();
}

void PageWorkers::wakeLocked()
{
    // A new thread when none is free and the limits leave room for one;
    // threads are never more than the builders, the waits and the jobs
    // queued for a wait together.
    const std::size_t most = std::size_t(limits_.pages + std::max(limits_.queries, waiting_) + queued_);
    if (!stopping_ && idle_ == 0 && !ready_.empty() && building_ < limits_.pages && threads_.size() < most)
        threads_.emplace_back([this] { run(); });
    wake_.notify_all();
}

std::shared_ptr<WorkQueue> PageWorkers::takeLocked()
{
    for (auto it = ready_.begin(); it != ready_.end(); ++it) {
        const std::string& owner = (*it)->owner_;
        const auto count = byOwner_.find(owner);
        if (count == byOwner_.end() || count->second < limits_.perOwner) {
            std::shared_ptr<WorkQueue> queue = std::move(*it);
            ready_.erase(it);
            return queue;
        }
    }
    return nullptr;
}

void PageWorkers::run()
{
    SetBlockingWorkPool(this);
    std::unique_lock lock(mutex_);
    for (;;) {
        std::shared_ptr<WorkQueue> queue;
        while (!stopping_ && !(building_ < limits_.pages && (queue = takeLocked()))) {
            ++idle_;
            wake_.wait(lock);
            --idle_;
        }
        if (stopping_)
            return;
        const std::string owner = queue->owner_;
        ++building_;
        if (!owner.empty())
            ++byOwner_[owner];
        runningOwner = owner;
        lock.unlock();
        const bool more = runNext(*queue);
        lock.lock();
        --building_;
        if (!owner.empty() && --byOwner_[owner] <= 0)
            byOwner_.erase(owner);
        if (more)
            ready_.push_back(std::move(queue)); // behind the others: sessions take turns
        wakeLocked();
    }
}

bool PageWorkers::runNext(WorkQueue& queue)
{
    std::function<void()> job;
    {
        std::lock_guard lock(queue.mutex_);
        if (queue.jobs_.empty()) {
            queue.running_ = false;
            return false;
        }
        job = std::move(queue.jobs_.front());
        queue.jobs_.pop_front();
    }
    try {
        job();
    } catch (const std::exception& e) {
        qWarning("web: a page job failed: %s", e.what());
    } catch (...) {
        qWarning("web: a page job failed");
    }
    std::lock_guard lock(queue.mutex_);
    if (queue.jobs_.empty())
        queue.running_ = false;
    return queue.running_;
}

bool PageWorkers::mayWaitLocked(const std::string& owner) const
{
    return stopping_ || waiting_ < limits_.queries || (!owner.empty() && !waitsByOwner_.contains(owner));
}

void PageWorkers::enterBlocking()
{
    std::unique_lock lock(mutex_);
    // The builder's place is given up at once, also while waiting for a
    // database wait place past the bound.
    --building_;
    ++queued_;
    wakeLocked();
    const std::string& owner = runningOwner;
    wait_.wait(lock, [&] { return mayWaitLocked(owner); });
    --queued_;
    ++waiting_;
    if (!owner.empty())
        ++waitsByOwner_[owner];
}

void PageWorkers::leaveBlocking()
{
    // Back among the builders at once, even past their number: a job that
    // had to wait for a free place could hold up one that waits on it.
    std::lock_guard lock(mutex_);
    --waiting_;
    ++building_;
    if (const auto mine = waitsByOwner_.find(runningOwner); mine != waitsByOwner_.end() && --mine->second == 0)
        waitsByOwner_.erase(mine);
    wait_.notify_all(); // who may take the place depends on the owner
}

void PageWorkers::stop()
{
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        threads.swap(threads_);
    }
    wake_.notify_all();
    wait_.notify_all();
    for (std::thread& t : threads)
        t.join();
}

void PageWorkers::discard(WorkQueue& queue)
{
    std::deque<std::function<void()>> dropped;
    std::lock_guard lock(queue.mutex_);
    dropped.swap(queue.jobs_);
    queue.running_ = false;
}

} // namespace vornal::web
