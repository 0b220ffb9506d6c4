#include "WebRenderContext.h"

#include <QCryptographicHash>
#include <QUrl>

namespace vornal::web {

QString RenderContext::addImage(const QString& name, ImageData image)
{
    image.version = QCryptographicHash::hash(image.bytes, QCryptographicHash::Sha1).toHex().left(20);
    const QString url = QStringLiteral("/s/%1/img/%2?v=%3")
                            .arg(sessionId_, QString::fromLatin1(QUrl::toPercentEncoding(name)),
                                 QString::fromLatin1(image.version));
    images_.insert(name, std::move(image));
    return url;
}

} // namespace vornal::web
