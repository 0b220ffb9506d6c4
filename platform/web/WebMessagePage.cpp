/*
 * Builds a complete standalone HTML document with one heading, one message paragraph and one link,
 * all escaped, and returns it encoded as UTF-8.
 */
#include "WebMessagePage.h"

#include "WebHtml.h"

namespace vornal::web {

QByteArray MessageDocument(const QString& title, const QString& message, const QString& linkPath,
                           const QString& linkText)
{
    // The title fills both %1 places, the window title and the heading; the shared stylesheet is
    // linked but no script is loaded.
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>%1</title>"
                          "<link rel=\"stylesheet\" href=\"/vw/app.css\"></head><body><div class=\"vw-message\">"
                          "<h1>%1</h1><p>%2</p><p><a href=\"%3\">%4</a></p></div></body></html>\n")
        .arg(htmlEscape(title), htmlEscape(message), htmlEscape(linkPath), htmlEscape(linkText))
        .toUtf8();
}

} // namespace vornal::web
