// The records of an XML table handed over in parts, read by threads ahead of
// the part being taken. A large UTF-8 file is read in segments side by side:
// each from a start tag of a record on, as a fragment inside the root's
// start and end tags (see TXmlFragment), with a mark after its bytes. A
// segment reads as the file would only when it started where a record does,
// and then its records end at the mark, where the next segment starts; so
// a segment's parts are handed over only once it has read to its mark, and
// one that does not proves nothing: the file is read again in one pass from
// the first record not yet handed over, which reports its fault as the file
// holds it. What the bytes before a segment declare must not change how it
// reads, so a file whose DOCTYPE has an internal subset (attribute defaults,
// their normalisation) is read in one pass, and so is one whose records are
// named like an element around them (the root's end tag would end a record).
// Any other file, and any file when the process has one CPU, is read in one
// pass from the start.
#include "ConnectionXMLRecords.h"

#include "MemDataSet.h"
#include "dsXmlFragment.h"
#include "dsXmlTree.h"

#include <QRandomGenerator>

#include <sched.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace vornal {

namespace {

// The least size of a segment.
constexpr qint64 kSegmentBytes = 1 << 20;
// Parts read ahead of the one being taken by a pass over the whole file.
constexpr size_t kPartsAhead = 4;
constexpr unsigned kMostReaders = 4;

std::atomic<qint64> segmentsRead{0};

// The CPUs the process may run on.
unsigned UsableCpus()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return unsigned(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

// What reading a file in segments takes: the tags around the records, the
// mark that ends a segment's records (a processing instruction unlike any
// in the file), the records' name, and where the first segment may end at
// the soonest (after the root's start tag).
struct TXmlLayout {
    QByteArray head;
    QByteArray tail;
    QString markTarget;
    QString markData;
    QByteArray recordName;
    qint64 firstEnd = 0;
};

// False when the file is read in one pass: small, not UTF-8, without its
// root (the pass reports why), with a DOCTYPE's internal subset, or with
// records named like an element of the root's path.
bool SegmentLayout(const TXmlTable& table, QFile& file, const QString& fileName, TXmlLayout& layout)
{
    if (file.size() < 2 * kSegmentBytes || table.Root.isEmpty() || !file.seek(0) ||
        XmlHeadEncoding(file.read(kXmlHeadBytes)) != TXmlHeadEncoding::Utf8 || !file.seek(0))
        return false;
    const QString recordName = LastPathPart(table.RecordNode);
    std::vector<TXmlElementStart> around;
    try {
        TXmlNodeReader reader(file, fileName);
        if (!FindNodeByPath(reader, table.Root, &around) || reader.Kind() != xnkElement ||
            reader.HasInternalSubset())
            return false;
    } catch (const Exception&) {
        return false;
    }
    for (const TXmlElementStart& element : around)
        if (element.name.compare(recordName, Qt::CaseInsensitive) == 0)
            return false;
    layout.head = XmlStartTags(around);
    layout.markTarget = QStringLiteral("segment-end");
    layout.markData = QString::number(QRandomGenerator::global()->generate64(), 36);
    layout.tail = "<?" + layout.markTarget.toUtf8() + ' ' + layout.markData.toUtf8() + "?>" + XmlEndTags(around);
    layout.recordName = recordName.toUtf8();
    layout.firstEnd = file.pos();
    return true;
}

class TXmlRowParts : public ISqlRowParts {
public:
    TXmlRowParts(const TXmlTable& table, const QString& fileName, const std::vector<TFieldDef>& defs)
        : table_(table), fileName_(fileName), file_(fileName), sink_(table, fileName, data_)
    {
        for (const TFieldDef& def : defs)
            data_.FieldDefs().Add(def.Name, def.DataType, def.Size);
        data_.Open();
        OpenXmlFile(file_);
        size_ = file_.size();
        if (cpus_ < 2 || !SegmentLayout(table, file_, fileName, layout_)) {
            ReadWhole(0);
            return;
        }
        // Two readers on two CPUs, as the pass would take two threads too.
        const unsigned readers = std::clamp(cpus_ - 1, 2u, kMostReaders);
        segmentsAhead_ = readers + 2;
        threads_.reserve(readers);
        for (unsigned i = 0; i < readers; ++i) {
            // Fewer readers when the system gives no more threads.
            try {
                threads_.emplace_back([this] { ReadSegments(); });
            } catch (const std::system_error&) {
                break;
            }
        }
        if (threads_.empty())
            ReadWhole(0);
    }

    ~TXmlRowParts() override { StopReading(); }

    TDataSet* Next() override
    {
        data_.EmptyDataSet();
        return TakePart([this](const TXmlRecordTexts& part) { sink_.Add(part); }) ? &data_ : nullptr;
    }

    qint64 InsertNext(TSQLiteStatement& insert, const std::vector<TFieldDef>&) override
    {
        qint64 count = 0;
        return TakePart([&](const TXmlRecordTexts& part) { count = sink_.Insert(part, insert); }) ? count : -1;
    }

private:
    struct Handed {
        std::unique_ptr<TXmlRecordTexts> part;
        std::exception_ptr fault;
        bool end = true;  // its segment's last part
        bool last = true; // the file's last part
    };

    // The records from one start tag up to the next segment's, or of the
    // whole file.
    struct Segment {
        qint64 from = 0;
        qint64 to = 0;
        // The file itself: its faults are the file's.
        bool whole = false;
        // Records read before any part is handed: those handed before.
        qint64 skip = 0;
        std::deque<Handed> parts;
        // It did not read whole, so none of its parts is handed over.
        bool failed = false;
        // Line breaks in its bytes, once its parts are in.
        qint64 lineBreaks = 0;
    };

    // A segment being read: its device and records, and those still to skip.
    struct Reading {
        std::unique_ptr<QIODevice> device;
        TXmlFragment* fragment = nullptr;
        std::unique_ptr<TXmlRecordSource> source;
        qint64 skip = 0;
    };

    // Gives the next part to use, then raises the fault that ended it; false
    // after the last part.
    template <typename Use> bool TakePart(Use&& use)
    {
        if (ended_)
            return false;
        qint64 lineBase = 0;
        Handed handed = here_ ? ReadPart(*segments_.front(), *here_) : Take(lineBase);
        ended_ = handed.last;
        // A value that cannot be converted fails before a fault further on.
        if (handed.part) {
            handedRecords_ += qint64(handed.part->records.size());
            if (lineBase != 0)
                for (TXmlRecordTexts::Value& value : handed.part->values)
                    value.line += lineBase;
            use(*handed.part);
            // Read into again, keeping its memory on a reading thread.
            handed.part->Clear();
            std::lock_guard lock(mutex_);
            spare_.push_back(std::move(handed.part));
        }
        if (handed.fault)
            std::rethrow_exception(handed.fault);
        return true;
    }

    // The next part of the first segment held, as the reading threads hand
    // it over; lineBase: the lines before that segment.
    Handed Take(qint64& lineBase)
    {
        Handed handed;
        {
            std::unique_lock lock(mutex_);
            for (;;) {
                changed_.wait(lock, [this] {
                    return !segments_.empty() && (!segments_.front()->parts.empty() || segments_.front()->failed);
                });
                if (!segments_.front()->parts.empty())
                    break;
                lock.unlock();
                ReadAgain();
                if (here_)
                    return ReadPart(*segments_.front(), *here_);
                lock.lock();
            }
            Segment& segment = *segments_.front();
            handed = std::move(segment.parts.front());
            segment.parts.pop_front();
            lineBase = linesBefore_;
            if (handed.end) {
                linesBefore_ += segment.lineBreaks;
                segments_.pop_front();
            }
        }
        changed_.notify_all();
        return handed;
    }

    // A reading thread: segment after segment, while the next few are not
    // read yet.
    void ReadSegments()
    {
        for (;;) {
            std::shared_ptr<Segment> segment = std::make_shared<Segment>();
            {
                std::lock_guard claim(claimMutex_);
                {
                    std::unique_lock lock(mutex_);
                    changed_.wait(lock, [this] { return stop_ || segments_.size() < segmentsAhead_; });
                    if (stop_ || next_ >= size_)
                        return;
                }
                segment->from = next_;
                const qint64 soonest = next_ == 0 ? std::max(kSegmentBytes, layout_.firstEnd) : next_ + kSegmentBytes;
                segment->to = FindStartTag(file_, layout_.recordName, soonest);
                segment->whole = segment->from == 0 && segment->to == size_;
                next_ = segment->to;
                std::lock_guard lock(mutex_);
                segments_.push_back(segment);
            }
            Read(*segment);
        }
    }

    // A segment's records; a fragment's when it is not the whole file.
    void Open(const Segment& segment, Reading& reading)
    {
        if (segment.whole) {
            auto file = std::make_unique<QFile>(fileName_);
            OpenXmlFile(*file);
            reading.device = std::move(file);
        } else {
            auto part = std::make_unique<TXmlFragment>(fileName_, segment.from > 0 ? layout_.head : QByteArray(),
                                                       segment.from, segment.to,
                                                       segment.to < size_ ? layout_.tail : QByteArray());
            reading.fragment = part.get();
            reading.device = std::move(part);
        }
        reading.source = std::make_unique<TXmlRecordSource>(table_, fileName_, *reading.device);
        if (!segment.whole && segment.to < size_)
            reading.source->EndAtMark(layout_.markTarget, layout_.markData);
        // On one CPU, reading ahead gains nothing.
        if (segment.whole && cpus_ > 1)
            reading.source->ReadAhead();
    }

    // The segment's next part, or the fault that ended it.
    Handed ReadPart(const Segment& segment, Reading& reading)
    {
        Handed handed;
        handed.part = Spare();
        bool more = true;
        try {
            if (!reading.source)
                Open(segment, reading);
            for (; reading.skip > 0 && more; handed.part->Clear()) {
                more = reading.source->ReadPart(*handed.part, size_t(reading.skip));
                reading.skip -= qint64(handed.part->records.size());
            }
            if (more)
                more = reading.source->ReadPart(*handed.part);
        } catch (...) {
            handed.fault = std::current_exception();
            more = false;
        }
        handed.end = !more;
        handed.last = !more && segment.to == size_;
        return handed;
    }

    // Reads a segment's parts into it, up to its end, a fault, or a stop: a
    // pass over the whole file a few parts ahead of the one taken, a segment
    // all at once when it has read to its end.
    void Read(Segment& segment)
    {
        Reading reading;
        reading.skip = segment.skip;
        std::vector<Handed> held;
        for (bool end = false; !end;) {
            Handed handed = ReadPart(segment, reading);
            end = handed.end;
            std::unique_lock lock(mutex_);
            if (stop_)
                return;
            if (!segment.whole) {
                segment.failed = handed.fault != nullptr;
                if (!segment.failed)
                    held.push_back(std::move(handed));
                if (!end)
                    continue;
                if (!segment.failed) {
                    segment.lineBreaks = reading.fragment->LineBreaks();
                    for (Handed& part : held)
                        segment.parts.push_back(std::move(part));
                    ++segmentsRead;
                }
            } else {
                changed_.wait(lock, [&] { return stop_ || segment.parts.size() < kPartsAhead; });
                if (stop_)
                    return;
                segment.parts.push_back(std::move(handed));
            }
            lock.unlock();
            changed_.notify_all();
        }
    }

    std::unique_ptr<TXmlRecordTexts> Spare()
    {
        std::lock_guard lock(mutex_);
        if (spare_.empty())
            return std::make_unique<TXmlRecordTexts>();
        std::unique_ptr<TXmlRecordTexts> part = std::move(spare_.back());
        spare_.pop_back();
        return part;
    }

    // One pass over the whole file, from the record after the first skip:
    // on a thread of its own; in the caller's on one CPU, where another
    // thread gains nothing, or when the system gives none.
    void ReadWhole(qint64 skip)
    {
        auto segment = std::make_shared<Segment>();
        segment->to = size_;
        segment->whole = true;
        segment->skip = skip;
        segments_.push_back(segment);
        if (cpus_ > 1) {
            try {
                threads_.emplace_back([this, segment] { Read(*segment); });
                return;
            } catch (const std::system_error&) {
                // None to be had: the caller reads.
            }
        }
        here_ = std::make_unique<Reading>();
        here_->skip = skip;
    }

    void ReadAgain()
    {
        StopReading();
        segments_.clear();
        linesBefore_ = 0;
        ReadWhole(handedRecords_);
    }

    void StopReading()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        for (std::thread& thread : threads_)
            thread.join();
        threads_.clear();
        stop_ = false;
    }

    const TXmlTable& table_;
    const unsigned cpus_ = UsableCpus();
    QString fileName_;
    QFile file_; // searched for where segments start
    qint64 size_ = 0;
    TXmlLayout layout_;
    TMemDataSet data_;
    TXmlRecordSink sink_;
    bool ended_ = false;
    qint64 handedRecords_ = 0;
    qint64 linesBefore_ = 0; // of the first segment held
    size_t segmentsAhead_ = 1;
    // The pass over the whole file read in the caller's thread.
    std::unique_ptr<Reading> here_;
    std::mutex claimMutex_;
    qint64 next_ = 0; // where the next segment starts
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::shared_ptr<Segment>> segments_;
    std::vector<std::unique_ptr<TXmlRecordTexts>> spare_;
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

} // namespace

std::unique_ptr<ISqlRowParts> ReadXmlRowParts(const TXmlTable& table, const QString& fileName,
                                              const std::vector<TFieldDef>& defs)
{
    return std::make_unique<TXmlRowParts>(table, fileName, defs);
}

qint64 XmlSegmentsRead()
{
    return segmentsRead;
}

} // namespace vornal
