#pragma once
// The border of every user action (RunGuarded, see EventGuard.h) and the
// hourglass cursor for long actions.
#include "EventGuard.h"

namespace vornal::desktop {

using vornal::RunGuarded;

// Shows the wait cursor for its lifetime.
class TWaitCursor {
public:
    TWaitCursor();
    ~TWaitCursor();
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

} // namespace vornal::desktop
