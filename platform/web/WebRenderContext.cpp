/*
 * Derives picture versions and builds each picture's address for a render, recording the picture
 * under its name.
 */
#include "WebRenderContext.h"

#include <QCryptographicHash>
#include <QUrl>

namespace vornal::web {

QByteArray ImageVersion(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().left(20);
}

QString RenderContext::addImage(const QString& name, const ImageData& image)
{
    const QString url = QStringLiteral("/s/%1/img/%2?v=%3")
                            .arg(sessionId_, QString::fromLatin1(QUrl::toPercentEncoding(name)),
                                 QString::fromLatin1(image.version));
    // A name added twice keeps the later picture.
    images_.insert(name, image);
    return url;
}

} // namespace vornal::web
