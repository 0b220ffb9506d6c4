#pragma once
// ADO connection strings: "name=value" entries separated by ";", a value
// between double or single quotes (the quote doubled inside) holding ";" as
// text. And what an ADO string becomes here, where there are no OLE DB
// providers: SQL Server providers the SQL Server ODBC connection, MSDASQL (or
// a DSN or Driver without a provider) its ODBC string for unixODBC, Jet and
// ACE the Excel or Access reader.
#include <QList>
#include <QString>

namespace vornal {

struct TAdoStringEntry {
    QString name;  // trimmed
    QString value; // quotes removed
    qsizetype valueStart = 0;  // where the value stands in the text, quotes included
    qsizetype valueLength = 0;
};

class TAdoConnectionString {
public:
    explicit TAdoConnectionString(const QString& text = {});

    // The value of the first entry of that name (ignoring case); empty when absent.
    QString Value(const QString& name) const;
    bool Has(const QString& name) const;
    // Replaces the value of every entry of that name, or adds one.
    void Set(const QString& name, const QString& value);
    const QList<TAdoStringEntry>& Entries() const { return entries_; }
    // The entries joined again, values quoted where they need it.
    QString Text() const;
    // The text as given with the values of Password and PWD as "********".
    QString Masked() const;
    // "Persist Security Info" is "True" (ignoring case).
    bool PersistsSecurityInfo() const;

private:
    QString text_;
    QList<TAdoStringEntry> entries_;
};

// Where an ADO string leads.
struct TAdoTarget {
    enum Kind { SqlServer, Odbc, Excel, Access };
    Kind kind = Odbc;
    // SqlServer
    QString server, database, user, password;
    bool windowsLogin = false;
    // Odbc: the string without its provider
    QString odbcString;
    // Excel, Access
    QString fileName;
    bool header = true; // HDR
};

// Raises "Provider %s is not supported on this platform." for a provider
// without a counterpart.
TAdoTarget TranslateAdoString(const TAdoConnectionString& text);

// What a login prompt names: the catalogue or data source of the string, else
// the database, data source name or driver of its ODBC part.
QString AdoDatabaseName(const TAdoConnectionString& text);

// The user and password entries of a string ("User ID" or "UID", "Password" or "PWD").
QString AdoUserName(const TAdoConnectionString& text);
QString AdoPassword(const TAdoConnectionString& text);

} // namespace vornal
