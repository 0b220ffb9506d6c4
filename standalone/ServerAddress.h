#pragma once
// The address a browser opens for a server listening on host:port.
#include <QString>

namespace vornal::web {

// "http://host:port/"; a wildcard host (every address) becomes "localhost",
// an IPv6 address is put in brackets.
QString BrowserUrl(const QString& host, int port);

} // namespace vornal::web
