#pragma once
// Who a request comes from: the connection's peer, or for a trusted load
// balancer the client it names in X-Forwarded-For.
#include "HttpMessage.h"

#include <boost/asio/ip/address.hpp>

#include <optional>
#include <string>
#include <vector>

namespace vornal::web {

// An IPv4 address mapped into IPv6 as IPv4, others as they are.
boost::asio::ip::address Unmapped(const boost::asio::ip::address& address);
// The address a text names (unmapped); none when it names none.
std::optional<boost::asio::ip::address> ParseAddress(const std::string& text);
// The balancers' addresses; throws vornal::Exception for a text that is not an IP address.
std::vector<boost::asio::ip::address> ParseTrustedProxies(const std::vector<std::string>& texts);
bool IsTrusted(const boost::asio::ip::address& peer, const std::vector<boost::asio::ip::address>& trusted);
// The peer, or from a trusted balancer the last address of the last
// X-Forwarded-For header (the peer when that names none); as text.
std::string ClientAddress(const boost::asio::ip::address& peer, const HttpFields& headers,
                          const std::vector<boost::asio::ip::address>& trusted);

} // namespace vornal::web
