#pragma once
// Requests and answers of the HTTP layer, free of the HTTP library: the
// decoded target and form, the request limits and the parser that applies them.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vornal::web {

using HttpFields = std::vector<std::pair<std::string, std::string>>;

struct HttpLimits {
    // The request line and every header together.
    std::size_t maxHeaderBytes = 8 * 1024;
    std::size_t maxUriLength = 4 * 1024;
    std::size_t maxBodyBytes = 64 * 1024;
};

struct HttpRequest {
    std::string method;       // "GET", "POST", ...
    std::string target;       // as sent: path and query
    std::string path;         // percent-decoded, without the query
    HttpFields query;         // decoded, in order
    HttpFields headers;       // names in lower case, in order
    std::string body;
    std::string remoteAddress;

    // The first header of that lower-case name, or empty.
    std::string header(std::string_view name) const;
    // The url-encoded fields of the body; none for another content type.
    HttpFields form() const;
};

struct HttpResponse {
    int status = 200;
    std::string contentType;
    std::string body;
    HttpFields headers;

    HttpResponse& set(std::string name, std::string value)
    {
        headers.emplace_back(std::move(name), std::move(value));
        return *this;
    }
    static HttpResponse text(int status, std::string body);
    static HttpResponse html(int status, std::string body);
};

// Decodes %XX escapes, and '+' as a space when asked; a broken escape stays as it is.
std::string percentDecode(std::string_view text, bool plusIsSpace);
// "a=1&b=x+y" as decoded pairs, in order; a name without '=' has an empty value.
HttpFields parseUrlEncoded(std::string_view text);

// What a raw request came to: the request, or the status that refuses it
// (400 malformed, 413 body too large, 414 address too long, 431 headers too large).
struct HttpParseResult {
    std::optional<HttpRequest> request;
    int refusal = 0;
    // Bytes of the input the request took (a following request starts there).
    std::size_t consumed = 0;
    bool complete() const { return request.has_value() || refusal != 0; }
};

// Parses one request from the start of the bytes under the limits, as a
// connection does with what it has read.
HttpParseResult parseHttpRequest(std::string_view bytes, const HttpLimits& limits);

} // namespace vornal::web
