/*
 * Turns a listening host and port into the address a browser can open.
 */
#include "ServerAddress.h"

namespace vornal::web {

QString BrowserUrl(const QString& host, int port)
{
    QString name = host;
    if (name.isEmpty() || name == QLatin1String("0.0.0.0") || name == QLatin1String("::"))
        name = QStringLiteral("localhost");
    else if (name.contains(u':'))
        name = u'[' + name + u']';
    return QStringLiteral("http://%1:%2/").arg(name).arg(port);
}

} // namespace vornal::web
