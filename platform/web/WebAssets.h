#pragma once
// The toolkit's own style sheet and script, served as static files.
#include <string_view>

namespace vornal::web {

extern const std::string_view kStyleSheet;
extern const std::string_view kScript;

} // namespace vornal::web
