#pragma once
// The web servers' settings in the shared settings file VornalDashboard.ini
// (folder "VornalDashboard" under the common application-data folder), section
// "Settings". Read anew on every call; the desktop's server settings dialog
// writes them.
#include <QString>

namespace vornal {

QString GetServerSettingsFileName();

// "ServerFolder", ending in a separator; a missing or empty value gives
// "Samples/" under the "VornalDashboard" documents folder.
QString GetServerFolder();

// "ServerPort", 8080 when missing.
int GetServerPort();

// "MySQLTimeoutSeconds": the read and write timeout of MariaDB connections,
// 300 when missing or not above 0.
int GetMySQLTimeout();

// "OlapToolTimeoutSeconds": how long the OLAP tool may rebuild a cube before
// it is stopped, 300 when missing or not above 0.
int GetOlapToolSeconds();

// "PageWaitSeconds": how long a web request waits for its page before the
// server answers a page that reloads itself, 20 when missing or not above 0.
int GetPageWaitSeconds();

// "DatabaseIdleSeconds": a web session idle this long closes its connections
// to database servers and connects again at its next refresh; 120 when
// missing or not above 0.
int GetDatabaseIdleSeconds();

// "MaxProjectFileMB": project files larger than this many megabytes are
// refused by the reader, 16 when missing or not above 0.
int GetMaxProjectFileMB();

// "QueryTimeLimitSeconds": how long the database work of one web request may
// run before its queries are stopped, 300 when missing or not above 0.
int GetQueryTimeLimitSeconds();

// "MaxConnectionsPerAddress": how many connections one client address may
// hold open to the web server, 1000 when missing or not above 0.
int GetMaxConnectionsPerAddress();

// "MaxResultMB": how many megabytes of values the result of one query may
// hold, 256 when missing or not above 0.
int GetMaxResultMB();

// The ODBC driver names of the SQL Server and Oracle drivers: the environment's
// VORNAL_MSSQL_ODBC_DRIVER or VORNAL_ORACLE_ODBC_DRIVER, else "MSSQLOdbcDriver"
// or "OracleOdbcDriver", else "FreeTDS" or "Oracle".
QString GetMSSQLOdbcDriver();
QString GetOracleOdbcDriver();

// "MSSQLBrowseAddress": where the SQL Server frame asks for servers, the local
// broadcast address when missing.
QString GetMSSQLBrowseAddress();

// Text with every "%DashboardsFolder%" (exact case) replaced by GetServerFolder;
// the settings file is read only when the macro occurs.
QString ExpandDashboardsFolder(const QString& Text);

} // namespace vornal
