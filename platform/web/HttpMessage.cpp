/*
 * Turns raw request bytes into an HttpRequest and builds simple answers. parseHttpRequest drives
 * Beast's parser under the limits set by limitParser, checks the finished header with
 * refusalOfHeader, maps parser errors to a status with refusalOfError, and converts the finished
 * message with toRequest. percentDecode and parseUrlEncoded decode both the query of the target
 * and url-encoded form bodies.
 */
#include "HttpMessage.h"

#include "HttpParse.h"

#include <algorithm>
#include <charconv>
#include <cctype>

namespace vornal::web {

namespace http = boost::beast::http;

namespace {

std::string lower(std::string_view text)
{
    std::string s(text);
    // The cast to unsigned char keeps bytes above 127 valid input for std::tolower.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

} // namespace

// An exact, case-sensitive scan that returns the first match; it finds names only when asked in
// lower case, since toRequest lowers them. A missing header and an empty one both give an empty
// string.
std::string HttpRequest::header(std::string_view name) const
{
    for (const auto& [key, value] : headers)
        if (key == name)
            return value;
    return {};
}

HttpFields HttpRequest::form() const
{
    const std::string type = lower(header("content-type"));
    // rfind at position 0 is a prefix test on the lowered type, so
    // "Application/X-WWW-Form-Urlencoded; charset=utf-8" also counts as a form.
    if (type.rfind("application/x-www-form-urlencoded", 0) != 0)
        return {};
    return parseUrlEncoded(body);
}

HttpResponse HttpResponse::text(int status, std::string body)
{
    return HttpResponse{status, "text/plain; charset=utf-8", std::move(body), {}};
}

HttpResponse HttpResponse::html(int status, std::string body)
{
    return HttpResponse{status, "text/html; charset=utf-8", std::move(body), {}};
}

std::string percentDecode(std::string_view text, bool plusIsSpace)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Two characters must follow the '%': in "%41" (size 3) 0 + 2 < 3 holds, while a trailing
        // "%4" is copied as it stands.
        if (text[i] == '%' && i + 2 < text.size()) {
            unsigned value = 0;
            const char* hex = text.data() + i + 1;
            const auto [end, error] = std::from_chars(hex, hex + 2, value, 16);
            // Both digits must be consumed: "%4g" stops after one digit, so it stays literal.
            if (error == std::errc() && end == hex + 2) {
                out += char(value);
                i += 2;
                continue;
            }
        }
        out += (plusIsSpace && text[i] == '+') ? ' ' : text[i];
    }
    return out;
}

HttpFields parseUrlEncoded(std::string_view text)
{
    HttpFields fields;
    while (!text.empty()) {
        const std::size_t amp = text.find('&');
        const std::string_view pair = text.substr(0, amp);
        // Without a further '&' the pair is the rest of the text and the loop ends; "a=1&&b" skips
        // the empty pair and gives ("a","1") and ("b","").
        text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
        if (pair.empty())
            continue;
        const std::size_t eq = pair.find('=');
        // Name and value are split before decoding, so an encoded "%3D" or "%26" stays inside its
        // value.
        fields.emplace_back(percentDecode(pair.substr(0, eq), true),
                            eq == std::string_view::npos ? std::string() : percentDecode(pair.substr(eq + 1), true));
    }
    return fields;
}

namespace detail {

void limitParser(RequestParser& parser, const HttpLimits& limits)
{
    // Beast takes a 32-bit header limit; clamping keeps a larger size_t from wrapping to a small
    // limit.
    parser.header_limit(std::uint32_t(std::min<std::size_t>(limits.maxHeaderBytes, UINT32_MAX)));
    parser.body_limit(limits.maxBodyBytes);
}

int refusalOfHeader(const RequestParser& parser, const HttpLimits& limits)
{
    const auto& message = parser.get();
    // The target length is tested first, so a too-long target answers 414 even when the version is
    // also bad.
    if (message.target().size() > limits.maxUriLength)
        return 414;
    if (message.version() != 11 && message.version() != 10)
        return 505;
    // Only a single chunked coding frames a request body here; anything else
    // would be read differently by a front end (RFC 9112 6.3).
    if (const auto coding = message.find(http::field::transfer_encoding); coding != message.end())
        if (message.count(http::field::transfer_encoding) != 1 || !boost::beast::iequals(coding->value(), "chunked"))
            return 400;
    // Refused before the body is read, so the client learns at once.
    if (const auto length = parser.content_length(); length && *length > limits.maxBodyBytes)
        return 413;
    return 0;
}

// Any other parser error, such as a bad token or a broken chunk, is a malformed request.
int refusalOfError(const boost::beast::error_code& error)
{
    if (error == http::error::header_limit)
        return 431;
    if (error == http::error::body_limit)
        return 413;
    return 400;
}

HttpRequest toRequest(http::request<http::string_body>&& message)
{
    HttpRequest r;
    r.method = std::string(message.method_string());
    r.target = std::string(message.target());
    const std::size_t q = r.target.find('?');
    // The path keeps '+' literal, while query fields decode it as a space.
    r.path = percentDecode(std::string_view(r.target).substr(0, q), false);
    if (q != std::string::npos)
        r.query = parseUrlEncoded(std::string_view(r.target).substr(q + 1));
    for (const auto& field : message)
        r.headers.emplace_back(lower(field.name_string()), std::string(field.value()));
    r.body = std::move(message.body());
    return r;
}

} // namespace detail

// Incomplete input gives a result with neither request nor refusal, so complete() is false and the
// caller reads more.
HttpParseResult parseHttpRequest(std::string_view bytes, const HttpLimits& limits)
{
    HttpParseResult result;
    detail::RequestParser parser;
    detail::limitParser(parser, limits);
    // A non-eager parser stops once the header is done, so the header is checked before any body
    // byte is parsed.
    parser.eager(false);
    boost::beast::error_code error;
    std::size_t used = 0;
    bool headerChecked = false;
    while (!parser.is_done()) {
        const std::size_t n = parser.put(boost::asio::buffer(bytes.data() + used, bytes.size() - used), error);
        used += n;
        if (error == http::error::need_more)
            return result; // incomplete
        if (error) {
            result.refusal = detail::refusalOfError(error);
            return result;
        }
        if (parser.is_header_done() && !headerChecked) {
            headerChecked = true;
            if (const int refusal = detail::refusalOfHeader(parser, limits)) {
                result.refusal = refusal;
                return result;
            }
            // Only after the header passes is the body parsed in the following puts.
            parser.eager(true);
        } else if (n == 0 && !parser.is_done()) {
            return result;
        }
    }
    // consumed marks where a pipelined next request starts.
    result.consumed = used;
    result.request = detail::toRequest(parser.release());
    return result;
}

} // namespace vornal::web
