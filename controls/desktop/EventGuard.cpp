/*
 * Runs an action, returning true only when it returns normally; EAbort fails silently, Exception
 * and std::exception show an error.
 */
#include "EventGuard.h"

#include "Exception.h"
#include "dsMsgBox.h"

#include <exception>

namespace vornal {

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

} // namespace vornal
