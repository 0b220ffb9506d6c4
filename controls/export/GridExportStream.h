#pragma once
// Text collected and written to a device in encoded batches.
#include "Exception.h"

#include <QByteArray>
#include <QDir>
#include <QFileDevice>
#include <QIODevice>
#include <QString>

namespace vornal {

[[noreturn]] inline void ThrowCannotWriteExport(const QString& fileName, const QString& reason)
{
    throw Exception(QStringLiteral("Cannot write file \"%1\". %2").arg(QDir::toNativeSeparators(fileName), reason));
}

// Writes all of bytes to the export's file; raises naming the file when the
// device takes less (a full disk) or fails.
inline void WriteExportBytes(QIODevice& Out, const QByteArray& bytes)
{
    const qint64 written = Out.write(bytes);
    if (written == bytes.size())
        return;
    const auto* file = qobject_cast<QFileDevice*>(&Out);
    const QString reason = written < 0 ? Out.errorString()
                                       : QStringLiteral("Only %1 of %2 bytes were written; the disk may be full.")
                                             .arg(written)
                                             .arg(bytes.size());
    ThrowCannotWriteExport(file ? file->fileName() : QString(), reason);
}

class TExportStream {
public:
    using TEncode = QByteArray (*)(const QString& text);

    TExportStream(QIODevice& Out, TEncode Encode) : out_(Out), encode_(Encode) {}

    // The text not written yet; append to it, then call Written.
    QString& Text() { return pending_; }
    TExportStream& operator<<(QStringView text)
    {
        pending_ += text;
        Written();
        return *this;
    }
    void Written()
    {
        if (pending_.size() >= (1 << 16))
            Flush();
    }
    void Flush()
    {
        if (pending_.isEmpty())
            return;
        WriteExportBytes(out_, encode_(pending_));
        pending_.clear();
    }

private:
    QIODevice& out_;
    TEncode encode_;
    QString pending_;
};

} // namespace vornal
