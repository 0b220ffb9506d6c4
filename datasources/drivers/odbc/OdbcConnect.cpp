/*
 * Builds ODBC connection strings, reads a key back out of one, and connects through the installed
 * interface Odbc(). Both connect functions check a named driver against the registered driver
 * names before connecting, so an unknown name gets its own message. A registered driver whose
 * library fails (IM003, or unixODBC's "Can't open lib") is rethrown as a load failure that keeps
 * the SQLSTATE, and any other EOdbcError passes through unchanged.
 */
#include "OdbcConnect.h"

namespace vornal {

namespace {

bool IsRegisteredDriver(const QString& name)
{
    return Odbc().Drivers().contains(name, Qt::CaseInsensitive);
}

// unixODBC answers a driver library it cannot open with 01000 "Can't open lib";
// the standard state is IM003.
bool IsLoadFailure(const EOdbcError& error)
{
    return error.State() == QLatin1String("IM003") || error.message().contains(QLatin1String("Can't open lib"));
}

[[noreturn]] void FailLoading(const QString& driver, const EOdbcError& error)
{
    throw EOdbcError(QStringLiteral("The ODBC driver \"%1\" cannot be loaded: ").arg(driver) + error.message(),
                     error.State());
}

QString NotDefined(const QString& name)
{
    return QStringLiteral("ODBC data source or driver \"%1\" is not defined.").arg(name);
}

} // namespace

QString OdbcAttribute(const QString& key, const QString& value)
{
    // A value ending in a blank is braced too; for example "a;b" becomes key={a;b} and "x}"
    // becomes key={x}}}.
    const bool braced = value.contains(u';') || value.contains(u'{') || value.contains(u'}')
        || value.startsWith(u' ') || value.endsWith(u' ');
    if (!braced)
        return key + u'=' + value;
    QString escaped = value;
    return key + QStringLiteral("={") + escaped.replace(u'}', QStringLiteral("}}")) + u'}';
}

QString OdbcDriverConnectionString(const QString& driver, const TOdbcAttributes& attributes)
{
    QString escaped = driver;
    // The driver name is always braced, whatever it holds, and attributes with an empty value are
    // left out instead of written as "key=".
    QStringList parts{QStringLiteral("Driver={") + escaped.replace(u'}', QStringLiteral("}}")) + u'}'};
    for (const auto& [key, value] : attributes)
        if (!value.isEmpty())
            parts << OdbcAttribute(key, value);
    return parts.join(u';');
}

QString OdbcStringValue(const QString& connectionString, const QString& key)
{
    qsizetype i = 0;
    const qsizetype n = connectionString.size();
    // Scans name=value pairs from the left and returns the first whose trimmed name matches, so a
    // duplicate key yields its first value. For "DSN=a;PWD={x}}y};UID=u" and key PWD, the braced
    // branch reads x, turns the doubled brace into one, stops at the single brace and gives x}y.
    while (i < n) {
        const qsizetype equals = connectionString.indexOf(u'=', i);
        // Trailing text with no '=' is ignored.
        if (equals < 0)
            break;
        const QString name = connectionString.mid(i, equals - i).trimmed();
        QString value;
        i = equals + 1;
        if (i < n && connectionString[i] == u'{') {
            for (++i; i < n; ++i) {
                if (connectionString[i] == u'}') {
                    if (i + 1 < n && connectionString[i + 1] == u'}') {
                        value += u'}';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += connectionString[i];
            }
            // Anything between the closing brace and the next ';' is dropped, and an unclosed
            // brace takes the rest of the string.
            const qsizetype semicolon = connectionString.indexOf(u';', i);
            i = semicolon < 0 ? n : semicolon + 1;
        } else {
            const qsizetype semicolon = connectionString.indexOf(u';', i);
            const qsizetype end = semicolon < 0 ? n : semicolon;
            // An unbraced value is kept untrimmed up to the next ';' or the end.
            value = connectionString.mid(i, end - i);
            i = end + 1;
        }
        if (name.compare(key, Qt::CaseInsensitive) == 0)
            return value;
    }
    return QString();
}

std::unique_ptr<IOdbcConnection> ConnectOdbcDriver(const QString& driver, const TOdbcAttributes& attributes,
                                                   const QString& notInstalled)
{
    // Checking the registered names first tells a missing driver from one whose library cannot
    // load, which unixODBC reports alike.
    if (!IsRegisteredDriver(driver))
        throw Exception(notInstalled.arg(driver));
    try {
        return Odbc().Connect(OdbcDriverConnectionString(driver, attributes));
    } catch (const EOdbcError& error) {
        if (IsLoadFailure(error))
            FailLoading(driver, error);
        throw;
    }
}

std::unique_ptr<IOdbcConnection> ConnectOdbcString(const QString& connectionString)
{
    const QString driver = OdbcStringValue(connectionString, QStringLiteral("Driver"));
    const QString dataSource = OdbcStringValue(connectionString, QStringLiteral("DSN"));
    // Only a named driver can be checked beforehand; a DSN is left to the driver manager.
    if (!driver.isEmpty() && !IsRegisteredDriver(driver))
        throw Exception(NotDefined(driver));
    try {
        return Odbc().Connect(connectionString);
    } catch (const EOdbcError& error) {
        // IM002 is taken as an undefined DSN only when no driver was named.
        if (driver.isEmpty() && error.State() == QLatin1String("IM002"))
            throw Exception(NotDefined(dataSource));
        if (IsLoadFailure(error))
            FailLoading(driver.isEmpty() ? dataSource : driver, error);
        throw;
    }
}

} // namespace vornal
