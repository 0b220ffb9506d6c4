#pragma once
// A client TCP connection on loopback that sends bytes as they are and reads
// whole answers, for what an HTTP client library would not send or keep.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace vornal::web::test {

class RawConnection {
public:
    // From 127.0.0.1, or from another loopback address (such as "127.0.0.2").
    explicit RawConnection(int port, const char* from = nullptr)
    {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        if (from) {
            sockaddr_in source{};
            source.sin_family = AF_INET;
            inet_pton(AF_INET, from, &source.sin_addr);
            if (bind(fd_, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0) {
                close(fd_);
                fd_ = -1;
                return;
            }
        }
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(uint16_t(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~RawConnection()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;
    RawConnection(RawConnection&& other) noexcept : fd_(std::exchange(other.fd_, -1)), pending_(std::move(other.pending_)) {}

    bool connected() const { return fd_ >= 0; }

    bool send(const std::string& bytes)
    {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += std::size_t(n);
        }
        return true;
    }

    // One whole answer (headers and a Content-Length body); empty when the
    // connection ends first or nothing comes within the wait.
    std::string readAnswer(std::chrono::milliseconds wait = std::chrono::seconds(20))
    {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        for (;;) {
            const std::size_t end = pending_.find("\r\n\r\n");
            if (end != std::string::npos) {
                std::size_t length = 0;
                const std::size_t at = lowerCase(pending_.substr(0, end)).find("content-length:");
                if (at != std::string::npos)
                    length = std::stoul(pending_.substr(at + 15));
                if (pending_.size() >= end + 4 + length) {
                    std::string answer = pending_.substr(0, end + 4 + length);
                    pending_.erase(0, end + 4 + length);
                    return answer;
                }
            }
            if (!readMore(deadline))
                return {};
        }
    }

    // The status line and headers of an answer that has no body (to HEAD);
    // empty when they do not come within the wait.
    std::string readHeader(std::chrono::milliseconds wait = std::chrono::seconds(20))
    {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        for (;;) {
            if (const std::size_t end = pending_.find("\r\n\r\n"); end != std::string::npos) {
                std::string header = pending_.substr(0, end + 4);
                pending_.erase(0, end + 4);
                return header;
            }
            if (!readMore(deadline))
                return {};
        }
    }

    // True when the server closes the connection within the wait.
    bool closedWithin(std::chrono::milliseconds wait)
    {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        while (readMore(deadline)) {
        }
        return ended_;
    }

    static int status(const std::string& answer)
    {
        return answer.size() > 12 && answer.rfind("HTTP/1.", 0) == 0 ? std::stoi(answer.substr(9, 3)) : 0;
    }

private:
    static std::string lowerCase(std::string s)
    {
        for (char& c : s)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }

    bool readMore(std::chrono::steady_clock::time_point deadline)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, int(left.count())) <= 0)
            return false;
        char buffer[16384];
        const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) {
            ended_ = true;
            return false;
        }
        pending_.append(buffer, std::size_t(n));
        return true;
    }

    int fd_ = -1;
    std::string pending_;
    bool ended_ = false;
};

} // namespace vornal::web::test
