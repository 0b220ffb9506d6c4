/*
 * Gathers the SQL Server names the frame offers from three sources in turn: freetds.conf section
 * headers, the ODBC data sources on the configured SQL Server driver, and the UDP answers of SQL
 * Server Browser services. AddNew merges each source's names into one list, skipping empty names
 * and names already present in any case. The first source to name a server therefore fixes its
 * spelling and place. BrowseSqlServers sends a single request datagram and parses every answer
 * with ParseBrowserAnswer until its time runs out.
 */
#include "MSSQLServerSearch.h"

#include "DashboardServerSettings.h"
#include "OdbcInterface.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QUdpSocket>

namespace vornal {

namespace {

constexpr quint16 kBrowserPort = 1434;
constexpr char kBrowserRequest = 0x02; // CLNT_BCAST_EX: every instance answers
constexpr char kBrowserResponse = 0x05; // SVR_RESP
constexpr int kBrowseTimeoutMs = 2000;

QString ReadText(const QString& fileName)
{
    QFile file(fileName);
    // A missing or unreadable file counts as empty text, so it adds no names.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void AddNew(QStringList& names, const QStringList& more)
{
    for (const QString& name : more)
        if (!name.isEmpty() && !names.contains(name, Qt::CaseInsensitive))
            names << name;
}

} // namespace

QStringList FreeTdsServerNames(const QString& confText)
{
    QStringList names;
    for (QString line : confText.split(u'\n')) {
        line = line.trimmed();
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            // "[ db1 ]" gives "db1"; a "[GLOBAL]" section is skipped in any case.
            const QString name = line.mid(1, line.size() - 2).trimmed();
            if (name.compare(QLatin1String("global"), Qt::CaseInsensitive) != 0)
                names << name;
        }
    }
    return names;
}

QStringList ParseBrowserAnswer(const QByteArray& answer)
{
    if (answer.size() < 3 || answer[0] != kBrowserResponse)
        return {};
    // The text length is a little-endian 16-bit count after the type byte: bytes 0x10, 0x01 give
    // 16 + 256 = 272; mid clips it to what actually arrived.
    const int length = quint8(answer[1]) | (quint8(answer[2]) << 8);
    const QString text = QString::fromLatin1(answer.mid(3, length));
    QStringList servers;
    // Instances are separated by ";;"; each is key;value;key;value...
    for (const QString& instance : text.split(QStringLiteral(";;"), Qt::SkipEmptyParts)) {
        const QStringList parts = instance.split(u';');
        QString host, name;
        // Only complete key/value pairs are read; a trailing key with no value is ignored.
        for (int i = 0; i + 1 < parts.size(); i += 2) {
            if (parts[i].compare(QLatin1String("ServerName"), Qt::CaseInsensitive) == 0)
                host = parts[i + 1];
            else if (parts[i].compare(QLatin1String("InstanceName"), Qt::CaseInsensitive) == 0)
                name = parts[i + 1];
        }
        if (host.isEmpty())
            continue;
        // ServerName DB1 with InstanceName SALES gives "DB1\SALES"; with MSSQLSERVER or no
        // instance it gives "DB1".
        servers << (name.isEmpty() || name.compare(QLatin1String("MSSQLSERVER"), Qt::CaseInsensitive) == 0
                        ? host
                        : host + u'\\' + name);
    }
    return servers;
}

QStringList BrowseSqlServers(const QString& address, int timeoutMs)
{
    QString host = address;
    quint16 port = kBrowserPort;
    const qsizetype colon = address.lastIndexOf(u':');
    if (colon > 0) {
        host = address.left(colon);
        port = quint16(address.mid(colon + 1).toUInt());
    }
    // QHostAddress parses only numeric addresses, so a host name gives a null address and no
    // search.
    const QHostAddress target(host);
    if (target.isNull() || port == 0)
        return {};
    // A broadcast gathers answers until the timeout; for one host, the first batch of answers ends
    // the wait.
    const bool broadcast = target == QHostAddress(QHostAddress::Broadcast);
    QUdpSocket socket;
    // Port 0 lets the system pick a free local port for the replies.
    if (!socket.bind(QHostAddress(QHostAddress::AnyIPv4), 0))
        return {};
    if (socket.writeDatagram(QByteArray(1, kBrowserRequest), target, port) < 0)
        return {};
    QStringList servers;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        // Each wait gets only the time that is left, so all of the waits together stay within
        // timeoutMs.
        if (!socket.waitForReadyRead(int(timeoutMs - clock.elapsed())))
            break;
        while (socket.hasPendingDatagrams())
            AddNew(servers, ParseBrowserAnswer(socket.receiveDatagram().data()));
        if (!broadcast && !servers.isEmpty())
            break;
    }
    return servers;
}

QStringList FindSqlServers()
{
    QStringList names;
    const QString conf = qEnvironmentVariable("FREETDSCONF");
    // The sources are merged in a fixed order, so FreeTDS names come before ODBC sources, and ODBC
    // sources before Browser answers.
    AddNew(names, FreeTdsServerNames(ReadText(conf.isEmpty() ? QStringLiteral("/etc/freetds/freetds.conf") : conf)));
    AddNew(names, FreeTdsServerNames(ReadText(QDir::homePath() + QStringLiteral("/.freetds.conf"))));
    const QString driver = GetMSSQLOdbcDriver();
    for (const TOdbcDataSource& source : Odbc().DataSources())
        if (source.driver.compare(driver, Qt::CaseInsensitive) == 0)
            AddNew(names, {source.name});
    AddNew(names, BrowseSqlServers(GetMSSQLBrowseAddress(), kBrowseTimeoutMs));
    return names;
}

} // namespace vornal
