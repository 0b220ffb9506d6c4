#pragma once
// The border between Qt's event loop and the program's code: errors become
// an error box, a silent abort ends the action quietly, nothing passes on.
#include <functional>

namespace vornal {

// Runs Action; true when it ended without an error or abort.
bool RunGuarded(const std::function<void()>& Action);

} // namespace vornal
