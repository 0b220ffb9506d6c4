#include "PageWorkers.h"

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include <QDebug>

namespace vornal::web {

bool WorkQueue::busy() const
{
    std::lock_guard lock(mutex_);
    return running_ || !jobs_.empty();
}

PageWorkers::PageWorkers(int threads)
    : pool_(std::make_unique<boost::asio::thread_pool>(std::size_t(std::max(1, threads))))
{
}

PageWorkers::~PageWorkers()
{
    stop();
}

void PageWorkers::post(const std::shared_ptr<WorkQueue>& queue, std::function<void()> job)
{
    {
        std::lock_guard lock(queue->mutex_);
        queue->jobs_.push_back(std::move(job));
        if (queue->running_)
            return; // the worker draining the queue takes it
        queue->running_ = true;
    }
    boost::asio::post(*pool_, [this, queue] { drain(queue); });
}

void PageWorkers::drain(const std::shared_ptr<WorkQueue>& queue)
{
    for (;;) {
        std::function<void()> job;
        {
            std::lock_guard lock(queue->mutex_);
            if (stopping_)
                return; // what is left is discarded
            if (queue->jobs_.empty()) {
                queue->running_ = false;
                return;
            }
            job = std::move(queue->jobs_.front());
            queue->jobs_.pop_front();
        }
        try {
            job();
        } catch (const std::exception& e) {
            qWarning("web: a page job failed: %s", e.what());
        } catch (...) {
            qWarning("web: a page job failed");
        }
    }
}

void PageWorkers::stop()
{
    stopping_ = true;
    pool_->stop();
    pool_->join();
}

void PageWorkers::discard(WorkQueue& queue)
{
    std::deque<std::function<void()>> dropped;
    std::lock_guard lock(queue.mutex_);
    dropped.swap(queue.jobs_);
    queue.running_ = false;
}

} // namespace vornal::web
