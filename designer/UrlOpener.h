#pragma once
// Hands an address to the desktop (browser, mail program, file manager).
// Tests replace the opener.
#include <QUrl>

#include <functional>

namespace vornal::desktop {

using TUrlOpener = std::function<bool(const QUrl& Url)>;

// Opens Url through the current opener; true when it was handed over.
bool OpenUrl(const QUrl& Url);
// Installs an opener; an empty one goes back to the desktop's.
void SetUrlOpener(TUrlOpener Opener);

} // namespace vornal::desktop
