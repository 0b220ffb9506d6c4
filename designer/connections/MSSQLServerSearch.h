#pragma once
// Where the SQL Server frame finds the servers it offers: the names set up
// for FreeTDS (freetds.conf), the ODBC data sources on the SQL Server ODBC
// driver, and the SQL Server Browser services that answer one UDP request.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vornal {

// The server sections of a freetds.conf text ("[global]" is none).
QStringList FreeTdsServerNames(const QString& confText);

// The servers of a SQL Server Browser answer: "host" for a default instance,
// "host\instance" for a named one; none for a text that is no answer.
QStringList ParseBrowserAnswer(const QByteArray& answer);

// Sends one Browser request to "address" or "address:port" (port 1434 by
// default) and gathers the answers for at most timeoutMs; a single host's
// answer ends the wait early.
QStringList BrowseSqlServers(const QString& address, int timeoutMs);

// All three, each name once, in that order: freetds.conf ($FREETDSCONF, else
// /etc/freetds/freetds.conf, and ~/.freetds.conf), the data sources of the
// configured SQL Server ODBC driver, the Browser answers to MSSQLBrowseAddress.
QStringList FindSqlServers();

} // namespace vornal
