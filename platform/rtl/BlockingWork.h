#pragma once
// Work that waits on a database says so to the pool of the thread that runs
// it, so that the pool can build other pages meanwhile. On threads outside
// such a pool it does nothing.
namespace vornal {

class BlockingWorkPool {
public:
    virtual void enterBlocking() = 0;
    virtual void leaveBlocking() = 0;

protected:
    ~BlockingWorkPool() = default;
};

// Makes the pool the calling thread's (null: none).
void SetBlockingWorkPool(BlockingWorkPool* pool);

// Marks the calling thread as waiting on a database while it lives; nested
// ones count once.
class BlockingWork {
public:
    BlockingWork();
    ~BlockingWork();
    BlockingWork(const BlockingWork&) = delete;
    BlockingWork& operator=(const BlockingWork&) = delete;

private:
    BlockingWorkPool* pool_ = nullptr;
};

} // namespace vornal
