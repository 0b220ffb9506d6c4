/*
 * One opener, held in a function-local static, is consulted by OpenUrl; while it is empty,
 * QDesktopServices::openUrl is used.
 */
#include "UrlOpener.h"

#include <QDesktopServices>

namespace vornal::desktop {

namespace {

TUrlOpener& CurrentOpener()
{
    static TUrlOpener opener;
    return opener;
}

} // namespace

bool OpenUrl(const QUrl& Url)
{
    const TUrlOpener& opener = CurrentOpener();
    return opener ? opener(Url) : QDesktopServices::openUrl(Url);
}

void SetUrlOpener(TUrlOpener Opener)
{
    CurrentOpener() = std::move(Opener);
}

} // namespace vornal::desktop
