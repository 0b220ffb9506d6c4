/*
 * Publishes the ADO driver's Coded and ConnectionString properties, writing the string through
 * EncryptString whenever HoldsPassword finds a password in it.
 */
#include "ConnectionADO.h"

#include "dsSimpleEncode.h"

namespace vornal {

const TClassInfo& TConnectionADO::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TConnectionADO>([](TPropertyBuilder<TConnectionADO>& p) {
        // Written True exactly when the string is written enciphered.
        p.Boolean("Coded", &TConnectionADO::HoldsPassword, &TConnection::SetCoded).Default(false);
        p.String(
            "ConnectionString",
            [](const TConnectionADO& c) {
                // Coded is read from the same HoldsPassword test, so the two written properties
                // always agree.
                return c.HoldsPassword() ? EncryptString(c.PlainConnectionString()) : c.PlainConnectionString();
            },
            [](TConnectionADO& c, const QString& v) { c.SetPlainConnectionString(c.PlainText(v)); });
    });
    return info;
}

bool TConnectionADO::HoldsPassword() const
{
    // Parses the plain string on every call; an empty Password or PWD counts as no password.
    return !AdoPassword(TAdoConnectionString(PlainConnectionString())).isEmpty();
}

} // namespace vornal
