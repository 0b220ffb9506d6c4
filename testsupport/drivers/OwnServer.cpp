/*
 * Runs a test's own database server through a bash script. Each action (start, stop, restart or
 * remove) is passed together with the server name and the object's temporary folder. Start reads
 * the script's key=value output lines into values_. Settings then reads those values under the
 * name's prefix, as if they came from the environment. Once Start has been called, the destructor
 * runs remove.
 */
#include "OwnServer.h"

#include "DriverTestSupport.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace vornal::test {

namespace {

// Each script run gets four minutes before it is killed.
constexpr int kScriptMilliseconds = 240000;

} // namespace

TOwnServer::TOwnServer(QString script, QString name) : script_(std::move(script)), name_(std::move(name)) {}

TOwnServer::~TOwnServer()
{
    if (started_)
        Run(QStringLiteral("remove"));
}

TOwnServer::Result TOwnServer::Run(const QString& action) const
{
    QProcess process;
    process.start(QStringLiteral("bash"), {script_, action, name_, folder_.path()});
    Result result;
    // A run that times out is killed and counts as failed. errors keeps the last 2000 bytes of
    // standard error, labelled with the action and the name.
    const bool done = process.waitForFinished(kScriptMilliseconds);
    if (!done)
        process.kill();
    result.ok = done && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    result.output = QString::fromUtf8(process.readAllStandardOutput());
    result.errors = "test-server " + action.toStdString() + ' ' + name_.toStdString() + ": " +
                    process.readAllStandardError().right(2000).toStdString();
    return result;
}

void TOwnServer::Start()
{
    // Whatever started goes at the end, also after a failure.
    started_ = true;
    const Result result = Run(QStringLiteral("start"));
    if (!result.ok) {
        // Both macros return from Start, so values_ stays empty after a failure.
        if (qEnvironmentVariable("VORNAL_REQUIRE_SERVERS") == u"1")
            GTEST_FAIL() << result.errors;
        GTEST_SKIP() << "no server of this test's own: " << result.errors;
    }
    for (const QString& line : result.output.split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype equals = line.indexOf(u'=');
        // Lines without '=' or starting with it are skipped; the value keeps any further '='. For
        // example, "VORNAL_PG_PORT=5433" stores 5433 under VORNAL_PG_PORT.
        if (equals > 0)
            values_.insert(line.left(equals), line.mid(equals + 1));
    }
}

void TOwnServer::Stop()
{
    const Result result = Run(QStringLiteral("stop"));
    ASSERT_TRUE(result.ok) << result.errors;
}

void TOwnServer::Restart()
{
    const Result result = Run(QStringLiteral("restart"));
    ASSERT_TRUE(result.ok) << result.errors;
}

QString TOwnServer::Prefix() const
{
    // Any name other than "mariadb" or "postgres" gets the Firebird prefix.
    return name_ == u"mariadb" ? QStringLiteral("VORNAL_MYSQL")
           : name_ == u"postgres" ? QStringLiteral("VORNAL_PG")
                                  : QStringLiteral("VORNAL_FB");
}

template <class Server>
Server TOwnServer::Settings() const
{
    // When the values name no host, the result is a default Server with an empty host and the
    // default port.
    return DatabaseServerFrom<Server>(Prefix(), [this](const QString& name) { return values_.value(name); })
        .value_or(Server{});
}

// Explicit instantiations are needed because the template is defined in this file.
template MySqlServer TOwnServer::Settings<MySqlServer>() const;
template PgServer TOwnServer::Settings<PgServer>() const;
template FirebirdServer TOwnServer::Settings<FirebirdServer>() const;

} // namespace vornal::test
