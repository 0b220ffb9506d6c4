/*
 * Routes every URL through one function-local opener: an installed callable when set, else
 * QDesktopServices; OpenDocument turns a local path into a file URL first.
 */
#include "OpenDocument.h"

#include <QDesktopServices>

namespace vornal::desktop {

namespace {

TUrlOpener& CurrentUrlOpener()
{
    static TUrlOpener opener;
    return opener;
}

} // namespace

bool OpenUrl(const QUrl& Url)
{
    const TUrlOpener& opener = CurrentUrlOpener();
    return opener ? opener(Url) : QDesktopServices::openUrl(Url);
}

bool OpenDocument(const QString& FileName)
{
    return OpenUrl(QUrl::fromLocalFile(FileName));
}

void SetUrlOpener(TUrlOpener Opener)
{
    CurrentUrlOpener() = std::move(Opener);
}

} // namespace vornal::desktop
