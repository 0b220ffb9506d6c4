#pragma once
// What a page render collects besides the HTML: the pictures it refers to.
#include <QByteArray>
#include <QHash>
#include <QString>

namespace vornal::web {

struct ImageData {
    QByteArray bytes;
    QByteArray contentType;
    QByteArray version; // a hash of bytes: the address changes with the picture
};

QByteArray ImageVersion(const QByteArray& bytes);

class RenderContext {
public:
    explicit RenderContext(QString sessionId) : sessionId_(std::move(sessionId)) {}

    QString html;

    // Keeps a picture for the session to serve and answers its address, which
    // carries the picture's version: the browser may keep what it fetched
    // there, and fetches again only the pictures that changed.
    QString addImage(const QString& name, const ImageData& image);
    QHash<QString, ImageData> takeImages() { return std::move(images_); }

private:
    QString sessionId_;
    QHash<QString, ImageData> images_;
};

} // namespace vornal::web
