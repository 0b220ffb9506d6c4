#pragma once
// Whole documents the server answers instead of a page of the session: the
// server is busy, a page failed. One message and one link each.
#include <QByteArray>
#include <QString>

namespace vornal::web {

inline constexpr const char* kServerBusyTitle = "The server is busy";
inline constexpr const char* kServerBusyText =
    "The server is busy: it serves as many logged-in sessions as it may. Please try again in a few minutes.";
inline constexpr const char* kPageFailedTitle = "The page could not be shown";

// Title, message and link escaped; the link is a path of this server.
QByteArray MessageDocument(const QString& title, const QString& message, const QString& linkPath,
                           const QString& linkText);

} // namespace vornal::web
