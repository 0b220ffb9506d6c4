// The pool's limits: work waiting on a database leaves the page builders free,
// the waits are bounded, and one owner's sessions hold only their share.
#include "BlockingWork.h"
#include "PageWorkers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>

using namespace vornal;
using namespace vornal::web;
using namespace std::chrono_literals;

namespace {

// Jobs that wait at it until the test opens it, counting how many wait at once.
class Latch {
public:
    void wait()
    {
        std::unique_lock lock(mutex_);
        ++waiting_;
        most_ = std::max(most_, waiting_);
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
        --waiting_;
    }
    void open()
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // Waits until that many jobs wait; false after five seconds.
    bool reaches(int count)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 5s, [&] { return waiting_ >= count; });
    }
    int waiting()
    {
        std::lock_guard lock(mutex_);
        return waiting_;
    }
    int most()
    {
        std::lock_guard lock(mutex_);
        return most_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int waiting_ = 0, most_ = 0;
    bool open_ = false;
};

} // namespace

TEST(PageWorkerLimits, DatabaseWaitsLeaveBuildersFreeUpToTheirBoundAndPastItAndOwnersGetAShare)
{
    PageWorkers workers(WorkerLimits{2, 6, 3});
    Latch database;
    std::vector<std::shared_ptr<WorkQueue>> queues;
    auto slowQuery = [&](const std::string& owner) {
        queues.push_back(std::make_shared<WorkQueue>());
        workers.post(queues.back(), owner, [&] {
            BlockingWork wait;
            database.wait();
        });
    };
    // One user with five tabs runs three queries at once; two more users
    // fill the waits past the number of builders.
    for (int i = 0; i < 5; ++i)
        slowQuery("anna");
    ASSERT_TRUE(database.reaches(3));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(database.waiting(), 3) << "one user holds at most her share";
    slowQuery("bert");
    slowQuery("bert");
    slowQuery("cleo");
    ASSERT_TRUE(database.reaches(6));

    // A page without queries is built at once, on a builder the waits left free.
    auto light = std::make_shared<WorkQueue>();
    std::promise<void> built;
    workers.post(light, {}, [&] { built.set_value(); });
    EXPECT_EQ(built.get_future().wait_for(5s), std::future_status::ready);

    // Past the bound of waits, further queries of users with one wait for a
    // place, more than there are builders, and hold none meanwhile.
    slowQuery("bert");
    slowQuery("cleo");
    slowQuery("cleo");
    auto lighter = std::make_shared<WorkQueue>();
    std::promise<void> builtToo;
    workers.post(lighter, {}, [&] { builtToo.set_value(); });
    EXPECT_EQ(builtToo.get_future().wait_for(5s), std::future_status::ready);
    // A user without a wait is not held up behind the others' queries.
    slowQuery("dora");
    ASSERT_TRUE(database.reaches(7));

    database.open();
    for (const auto& q : queues)
        for (int i = 0; i < 5000 && q->busy(); ++i)
            std::this_thread::sleep_for(1ms);
    for (const auto& q : queues)
        EXPECT_FALSE(q->busy());
    EXPECT_EQ(database.most(), 7) << "the three past the bound waited for places";
}

TEST(PageWorkerLimits, OneSessionRunsOneJobAtATime)
{
    PageWorkers workers(WorkerLimits{4, 4, 4});
    auto queue = std::make_shared<WorkQueue>();
    std::atomic<int> running{0}, most{0}, done{0};
    for (int i = 0; i < 20; ++i)
        workers.post(queue, "anna", [&] {
            BlockingWork wait; // a place among the builders frees, not the session
            most = std::max(most.load(), ++running);
            std::this_thread::sleep_for(2ms);
            --running;
            ++done;
        });
    for (int i = 0; i < 5000 && done < 20; ++i)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(done, 20);
    EXPECT_EQ(most, 1);
}
