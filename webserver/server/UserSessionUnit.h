#pragma once
// The application's data of one browser session; it holds nothing yet.
#include "WebSession.h"

namespace vornal::web {

class TIWUserSession : public UserSession {
};

} // namespace vornal::web
