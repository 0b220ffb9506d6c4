#include "WebRenderContext.h"

#include <QUrl>

namespace vornal::web {

QString RenderContext::addImage(const QString& name, ImageData image)
{
    images_.insert(name, std::move(image));
    // The serial makes every render's picture a new address for the browser.
    return QStringLiteral("/s/%1/img/%2?v=%3")
        .arg(sessionId_, QString::fromLatin1(QUrl::toPercentEncoding(name)))
        .arg(serial_);
}

} // namespace vornal::web
