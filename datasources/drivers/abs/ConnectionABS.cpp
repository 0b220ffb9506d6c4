/*
 * Implements a driver that keeps its settings but never opens a database: Connect raises the
 * conversion message, IsConnected stays false, and every engine operation raises "Not connected."
 * except the field-name probe, which leaves the list empty.
 */
#include "ConnectionABS.h"

namespace vornal {

namespace {

// Marked noreturn so that the value-returning overrides below can end in this call.
[[noreturn]] void ABSNotConnected()
{
    throw Exception(QStringLiteral("Not connected."));
}

} // namespace

const TClassInfo& TConnectionABS::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TConnectionABS>([](TPropertyBuilder<TConnectionABS>& p) {
        p.String("DatabaseName", &TConnectionABS::DatabaseName);
        // The password goes through PublishPassword rather than being a plain string property.
        PublishPassword(p, &TConnectionABS::Password);
    });
    return info;
}

void TConnectionABS::GetDescription(QStringList& lines)
{
    // Only the masked form of the plain password is listed.
    lines << QStringLiteral("Database name: ") + DatabaseName
          << QStringLiteral("Password: ") + MaskedPassword(Password.Plain);
}

void TConnectionABS::Connect()
{
    throw Exception(kABSCannotOpen);
}

void TConnectionABS::GetTableNames(QStringList&)
{
    ABSNotConnected();
}

void TConnectionABS::GetFieldNames(const QString&, QStringList&)
{
    // The probe swallows its errors: no names.
}

int TConnectionABS::ExecSQL(const QString&, const TVornalParams&)
{
    ABSNotConnected();
}

int TConnectionABS::ExecQuery(TQueryDataSet&, const TVornalParams&)
{
    ABSNotConnected();
}

std::unique_ptr<TDataSet> TConnectionABS::CreateTableDataSet(const QString&)
{
    ABSNotConnected();
}

int TConnectionABS::ImportTable(TDataSet&, const QString&, const QString&, const QString&, const QString&)
{
    ABSNotConnected();
}

std::unique_ptr<TQueryDataSet> TConnectionABS::NewQuery()
{
    ABSNotConnected();
}

} // namespace vornal
