#pragma once
// The request parser shared by the connections and parseHttpRequest: Beast's
// parser under the layer's limits, and its message turned into an HttpRequest.
#include "HttpMessage.h"

#include <boost/beast/http.hpp>

namespace vornal::web::detail {

using RequestParser = boost::beast::http::request_parser<boost::beast::http::string_body>;

void limitParser(RequestParser& parser, const HttpLimits& limits);
// Once the header is read: the status that refuses the request, or 0.
int refusalOfHeader(const RequestParser& parser, const HttpLimits& limits);
// The status that answers a read error of the parser.
int refusalOfError(const boost::beast::error_code& error);
HttpRequest toRequest(boost::beast::http::request<boost::beast::http::string_body>&& message);

} // namespace vornal::web::detail
