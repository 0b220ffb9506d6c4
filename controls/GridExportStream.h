#pragma once
// Text collected and written to a device in encoded batches.
#include "Exception.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace vornal {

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
        const QByteArray bytes = encode_(pending_);
        if (out_.write(bytes) != bytes.size())
            throw Exception(out_.errorString());
        pending_.clear();
    }

private:
    QIODevice& out_;
    TEncode encode_;
    QString pending_;
};

} // namespace vornal
