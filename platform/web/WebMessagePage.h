#pragma once
// Whole documents the server answers instead of a page of the session: the
// server is busy, a page failed, cookies are off, a form came from elsewhere.
// One message and one link each.
#include <QByteArray>
#include <QString>

namespace vornal::web {

inline constexpr const char* kServerBusyTitle = "The server is busy";
inline constexpr const char* kServerBusyText =
    "The server is busy: it serves as many logged-in sessions as it may. Please try again in a few minutes.";
inline constexpr const char* kPageFailedTitle = "The page could not be shown";
inline constexpr const char* kCookiesNeededTitle = "Cookies are needed";
inline constexpr const char* kCookiesNeededText =
    "This server keeps your session with a cookie. Allow cookies for this site, then open the start page.";
inline constexpr const char* kForeignPostTitle = "The form was not sent";
inline constexpr const char* kForeignPostText =
    "The form did not come from a page of this server in this browser, so it changed nothing.";

// Title, message and link escaped; the link is a path of this server.
QByteArray MessageDocument(const QString& title, const QString& message, const QString& linkPath,
                           const QString& linkText);

} // namespace vornal::web
