// The records of an XML table handed over in parts: a thread reads the file
// a few parts ahead while the caller converts and takes each part.
#include "ConnectionXMLRecords.h"

#include "MemDataSet.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace vornal {

namespace {

// Parts read ahead of the one being taken.
constexpr size_t kPartsAhead = 4;

class TXmlRowParts : public ISqlRowParts {
public:
    TXmlRowParts(const TXmlTable& table, const QString& fileName, const std::vector<TFieldDef>& defs)
        : source_(table, fileName), sink_(table, fileName, data_)
    {
        for (const TFieldDef& def : defs)
            data_.FieldDefs().Add(def.Name, def.DataType, def.Size);
        data_.Open();
        thread_ = std::thread([this] { Read(); });
    }

    ~TXmlRowParts() override
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    TDataSet* Next() override
    {
        if (ended_)
            return nullptr;
        Handed handed;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return !handed_.empty(); });
            handed = std::move(handed_.front());
            handed_.pop_front();
        }
        changed_.notify_all();
        ended_ = handed.last;
        data_.EmptyDataSet();
        // A value that cannot be converted fails before a fault further on.
        if (handed.part) {
            sink_.Add(*handed.part);
            // Read into again, keeping its memory on the reading thread.
            handed.part->Clear();
            std::lock_guard lock(mutex_);
            spare_.push_back(std::move(handed.part));
        }
        if (handed.fault)
            std::rethrow_exception(handed.fault);
        return &data_;
    }

private:
    struct Handed {
        std::unique_ptr<TXmlRecordTexts> part;
        std::exception_ptr fault;
        bool last = true;
    };

    // The reading thread: every part, up to the file's end or its fault.
    void Read()
    {
        for (bool more = true; more;) {
            Handed handed;
            try {
                {
                    std::lock_guard lock(mutex_);
                    if (!spare_.empty()) {
                        handed.part = std::move(spare_.back());
                        spare_.pop_back();
                    }
                }
                if (!handed.part)
                    handed.part = std::make_unique<TXmlRecordTexts>();
                more = source_.ReadPart(*handed.part);
            } catch (...) {
                handed.fault = std::current_exception();
                more = false;
            }
            handed.last = !more;
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return stop_ || handed_.size() < kPartsAhead; });
            if (stop_)
                return;
            handed_.push_back(std::move(handed));
            lock.unlock();
            changed_.notify_all();
        }
    }

    TXmlRecordSource source_;
    TMemDataSet data_;
    TXmlRecordSink sink_;
    bool ended_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Handed> handed_;
    std::vector<std::unique_ptr<TXmlRecordTexts>> spare_;
    bool stop_ = false;
    std::thread thread_;
};

} // namespace

std::unique_ptr<ISqlRowParts> ReadXmlRowParts(const TXmlTable& table, const QString& fileName,
                                              const std::vector<TFieldDef>& defs)
{
    return std::make_unique<TXmlRowParts>(table, fileName, defs);
}

} // namespace vornal
