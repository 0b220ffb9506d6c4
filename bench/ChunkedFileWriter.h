#pragma once
// Generated input files for the benchmarks, written a megabyte at a time.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <stdexcept>

namespace vornal::bench {

class ChunkedFileWriter {
public:
    ChunkedFileWriter(const QString& path, const QByteArray& start) : file_(path), chunk_(start)
    {
        if (!file_.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write " + path.toStdString());
    }

    void Append(const char* bytes, int size)
    {
        chunk_.append(bytes, size);
        if (chunk_.size() > (1 << 20)) {
            file_.write(chunk_);
            written_ += chunk_.size();
            chunk_.clear();
        }
    }

    // Bytes appended so far, the start included.
    qint64 Size() const { return written_ + chunk_.size(); }

    // Writes what is left; the last call.
    void Finish() { file_.write(chunk_); }

private:
    QFile file_;
    QByteArray chunk_;
    qint64 written_ = 0;
};

} // namespace vornal::bench
