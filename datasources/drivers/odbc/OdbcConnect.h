#pragma once
// Connection strings of the ODBC drivers and connecting with them, telling a
// driver that is not installed from one that cannot be loaded (unixODBC
// answers both with "Can't open lib").
#include "OdbcInterface.h"

#include <utility>

namespace vornal {

using TOdbcAttributes = QList<std::pair<QString, QString>>;

// "key=value"; a value holding ";", "{" or "}", or starting with a blank,
// between braces with every "}" doubled, so that no value adds an attribute.
QString OdbcAttribute(const QString& key, const QString& value);
// "Driver={name}" and then each attribute with a value, joined by ";".
QString OdbcDriverConnectionString(const QString& driver, const TOdbcAttributes& attributes);
// The value of a key of a connection string (ignoring case), braces read; empty when absent.
QString OdbcStringValue(const QString& connectionString, const QString& key);

// Connects through the named driver of odbcinst.ini. A name unixODBC does not
// know raises notInstalled with %1 the name; one whose library does not load
// raises "The ODBC driver "%s" cannot be loaded: " and unixODBC's text.
std::unique_ptr<IOdbcConnection> ConnectOdbcDriver(const QString& driver, const TOdbcAttributes& attributes,
                                                   const QString& notInstalled);
// Connects with a whole connection string naming its data source (DSN) or
// driver; either one undefined raises "ODBC data source or driver "%s" is not
// defined."
std::unique_ptr<IOdbcConnection> ConnectOdbcString(const QString& connectionString);

} // namespace vornal
