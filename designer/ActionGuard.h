#pragma once
// The border of every user action: errors become an error box, a silent
// abort ends the action quietly; and the hourglass cursor for long actions.
#include <functional>

namespace vornal::desktop {

// Runs Action; true when it ended without an error or abort.
bool RunGuarded(const std::function<void()>& Action);

// Shows the wait cursor for its lifetime.
class TWaitCursor {
public:
    TWaitCursor();
    ~TWaitCursor();
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

} // namespace vornal::desktop
