/*
 * Runs actions in a handler that turns Exception and std::exception into an error box and EAbort
 * into a quiet false; any other throw passes on.
 */
#include "ActionGuard.h"

#include "Exception.h"
#include "dsMsgBox.h"

#include <QCursor>
#include <QGuiApplication>

#include <exception>

namespace vornal::desktop {

bool RunGuarded(const std::function<void()>& Action)
{
    try {
        Action();
        return true;
    } catch (const EAbort&) {
    } catch (const Exception& e) {
        ShowError(e.message());
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
    }
    return false;
}

TWaitCursor::TWaitCursor()
{
    // Override cursors stack; the destructor pops this one.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

TWaitCursor::~TWaitCursor()
{
    QGuiApplication::restoreOverrideCursor();
}

} // namespace vornal::desktop
