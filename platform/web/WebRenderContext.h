#pragma once
// What a page render collects besides the HTML: the pictures it refers to.
#include <QByteArray>
#include <QHash>
#include <QString>

namespace vornal::web {

struct ImageData {
    QByteArray bytes;
    QByteArray contentType;
};

class RenderContext {
public:
    RenderContext(QString sessionId, quint64 serial) : sessionId_(std::move(sessionId)), serial_(serial) {}

    QString html;

    // Keeps a picture for the session to serve and answers its address.
    QString addImage(const QString& name, ImageData image);
    QHash<QString, ImageData> takeImages() { return std::move(images_); }

private:
    QString sessionId_;
    quint64 serial_;
    QHash<QString, ImageData> images_;
};

} // namespace vornal::web
