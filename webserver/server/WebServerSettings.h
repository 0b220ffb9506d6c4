#pragma once
// Settings of the HTTP side of the web servers, from section "Settings" of
// the shared settings file.
#include <QString>

#include <string>
#include <vector>

namespace vornal::web {

// "ContentSecurityPolicy" replaces the whole default policy; "FrameAncestors"
// then sets only that directive (who may show the pages in a frame). Raises
// vornal::Exception for a value with control characters, or a FrameAncestors
// holding ";".
QString ReadContentSecurityPolicy();

// "InstanceId": the tag in every session id that a load balancer routes by;
// empty by default.
QString ReadInstanceId();

// "TrustedProxies": the addresses of the load balancers whose X-Forwarded-For
// names the client, separated by spaces or commas; none by default.
std::vector<std::string> ReadTrustedProxies();

} // namespace vornal::web
