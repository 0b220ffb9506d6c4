/*
 * Keeps a per-thread pool pointer and nesting depth; only the outermost BlockingWork on a thread
 * with a pool calls enterBlocking, and only that one calls leaveBlocking.
 */
#include "BlockingWork.h"

namespace vornal {

namespace {
thread_local BlockingWorkPool* threadPool = nullptr;
thread_local int depth = 0;
} // namespace

void SetBlockingWorkPool(BlockingWorkPool* pool)
{
    threadPool = pool;
}

BlockingWork::BlockingWork()
{
    if (depth++ == 0 && threadPool) {
        pool_ = threadPool;
        pool_->enterBlocking();
    }
}

BlockingWork::~BlockingWork()
{
    --depth;
    if (pool_)
        pool_->leaveBlocking();
}

} // namespace vornal
