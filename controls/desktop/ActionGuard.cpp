/*
 * TWaitCursor pushes the wait cursor as override on construction and pops it on destruction.
 */
#include "ActionGuard.h"

#include <QCursor>
#include <QGuiApplication>

namespace vornal::desktop {

TWaitCursor::TWaitCursor()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

TWaitCursor::~TWaitCursor()
{
    QGuiApplication::restoreOverrideCursor();
}

} // namespace vornal::desktop
