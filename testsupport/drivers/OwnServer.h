#pragma once
// A database server of a test's own (scripts/test-server), for tests that stop
// and start it; the servers of the environment are shared and stay up.
#include <QHash>
#include <QString>
#include <QTemporaryDir>

#include <string>

namespace vornal::test {

class TOwnServer {
public:
    // "mariadb", "postgres" or "firebird"; script is scripts/test-server.
    TOwnServer(QString script, QString name);
    ~TOwnServer();
    TOwnServer(const TOwnServer&) = delete;
    TOwnServer& operator=(const TOwnServer&) = delete;

    // Starts it. When it cannot start (its programs missing), skips the current
    // test, or fails it when VORNAL_REQUIRE_SERVERS=1; called from a fixture's
    // SetUp, both keep the test body from running.
    void Start();
    // Stops it, keeping its data and port, and starts it again.
    void Stop();
    void Restart();

    // Its settings, as the environment gives those of a shared server.
    template <class Server>
    Server Settings() const;

private:
    struct Result {
        bool ok = false;
        QString output;
        std::string errors;
    };
    Result Run(const QString& action) const;
    // The start of its settings' names: "VORNAL_MYSQL", "VORNAL_PG" or "VORNAL_FB".
    QString Prefix() const;

    QString script_;
    QString name_;
    QTemporaryDir folder_;
    QHash<QString, QString> values_;
    bool started_ = false;
};

} // namespace vornal::test
