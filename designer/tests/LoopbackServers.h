#pragma once
// Loopback web servers for the version check and download tests: an httplib
// server on 127.0.0.1 and a throw-away certificate for its https twin.
#include <QString>
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace vornal::desktop {

// An httplib server on 127.0.0.1 with a port of the system's choosing.
template <class Server>
class TRunningServer {
public:
    template <class... Args>
    explicit TRunningServer(Args&&... args) : server(std::forward<Args>(args)...)
    {
        // Recorded before the answer is sent: the client may read it as soon
        // as the answer arrives.
        server.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
            // Counted without the lock because the counter is atomic; the header copy needs the
            // mutex since the test thread reads it through lastUserAgent().
            ++requests;
            const std::lock_guard lock(mutex_);
            lastUserAgent_ = request.get_header_value("User-Agent");
            // Unhandled lets the request go on to the routes the test registers, so this hook only
            // observes.
            return httplib::Server::HandlerResponse::Unhandled;
        });
    }
    // stop() must come first: listen_after_bind blocks on the server thread until the server is
    // stopped, so joining before it would hang. The joinable check covers a server that was never
    // started.
    ~TRunningServer()
    {
        server.stop();
        if (thread_.joinable())
            thread_.join();
    }
    void Start()
    {
        // The port is known before the serving thread starts, so Url works right after Start
        // returns.
        port = server.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server.listen_after_bind(); });
    }
    QString Url(const char* scheme, const QString& path) const
    {
        return QStringLiteral("%1://127.0.0.1:%2%3").arg(QLatin1String(scheme)).arg(port).arg(path);
    }

    Server server;
    int port = 0;
    std::atomic<int> requests = 0;
    std::string lastUserAgent() const
    {
        const std::lock_guard lock(mutex_);
        return lastUserAgent_;
    }

private:
    // Mutable so the const lastUserAgent() can lock it.
    mutable std::mutex mutex_;
    std::string lastUserAgent_;
    std::thread thread_;
};

// A throw-away self-signed certificate for localhost and 127.0.0.1.
struct TTestCertificate {
    TTestCertificate()
    {
        // Version value 2 means X.509 v3, which the extensions below need. Issuer equals subject
        // and the certificate is signed with its own key. The CA flag lets a client take it as its
        // own trust root, and the alternative names cover both the host name and the address form.
        key = EVP_EC_gen("P-256");
        cert = X509_new();
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600 * 24);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1,
                                   -1, 0);
        X509_set_issuer_name(cert, name);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
        for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1"},
                                         std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
            X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
            X509_add_ext(cert, ext, -1);
            // X509_add_ext stores its own copy, so the extension is freed here on each round.
            X509_EXTENSION_free(ext);
        }
        X509_sign(cert, key, EVP_sha256());
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_X509(bio, cert);
        char* data = nullptr;
        // The data pointer refers into the BIO's buffer, so it is copied into pem before BIO_free
        // releases it.
        const long size = BIO_get_mem_data(bio, &data);
        pem = QByteArray(data, int(size));
        BIO_free(bio);
    }
    ~TTestCertificate()
    {
        X509_free(cert);
        EVP_PKEY_free(key);
    }

    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    QByteArray pem;
};

} // namespace vornal::desktop
