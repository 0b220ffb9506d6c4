#pragma once
// Hands an address or a file to the desktop (browser, mail program, the
// file's default program). Tests replace the opener.
#include <QUrl>

#include <functional>

namespace vornal::desktop {

using TUrlOpener = std::function<bool(const QUrl& Url)>;

// Opens Url through the current opener; true when it was handed over.
bool OpenUrl(const QUrl& Url);
// Opens a local file with its default program, through the same opener.
bool OpenDocument(const QString& FileName);
// Installs an opener; an empty one goes back to the desktop's.
void SetUrlOpener(TUrlOpener Opener);

} // namespace vornal::desktop
