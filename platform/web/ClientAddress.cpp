#include "ClientAddress.h"

#include "Exception.h"

#include <QString>

#include <algorithm>

namespace vornal::web {

namespace ip = boost::asio::ip;

ip::address Unmapped(const ip::address& address)
{
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return ip::make_address_v4(ip::v4_mapped, address.to_v6());
    return address;
}

std::optional<ip::address> ParseAddress(const std::string& text)
{
    boost::system::error_code error;
    const ip::address address = ip::make_address(text, error);
    if (error)
        return std::nullopt;
    return Unmapped(address);
}

std::vector<ip::address> ParseTrustedProxies(const std::vector<std::string>& texts)
{
    std::vector<ip::address> trusted;
    for (const std::string& text : texts) {
        const std::optional<ip::address> address = ParseAddress(text);
        if (!address)
            throw Exception(QStringLiteral("The trusted balancer \"%1\" is not an IP address")
                                .arg(QString::fromStdString(text)));
        trusted.push_back(*address);
    }
    return trusted;
}

bool IsTrusted(const ip::address& peer, const std::vector<ip::address>& trusted)
{
    return std::find(trusted.begin(), trusted.end(), peer) != trusted.end();
}

std::string ClientAddress(const ip::address& peer, const HttpFields& headers, const std::vector<ip::address>& trusted)
{
    if (!IsTrusted(peer, trusted))
        return peer.to_string();
    // The balancer appends the address it saw last: the last one of the last header.
    std::string forwarded;
    for (const auto& [name, value] : headers)
        if (name == "x-forwarded-for")
            forwarded = value;
    const std::size_t comma = forwarded.rfind(',');
    const std::optional<ip::address> client = ParseAddress(
        QString::fromStdString(forwarded.substr(comma == std::string::npos ? 0 : comma + 1)).trimmed().toStdString());
    return (client ? *client : peer).to_string();
}

} // namespace vornal::web
