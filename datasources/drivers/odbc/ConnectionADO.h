#pragma once
// The ADO driver: any ADO connection string, translated as
// TCustomConnectionADO says. ConnectionString is kept plain in memory; a
// string holding a password (Password or PWD) is written enciphered with
// Coded True, and a file without Coded reads as typed.
#include "CustomConnectionADO.h"

namespace vornal {

class TConnectionADO : public TCustomConnectionADO {
    VORNAL_CLASS(TConnectionADO, TCustomConnectionADO)

    static QString GetDriverName() { return QStringLiteral("ADO"); }
    // The string holds a non-empty Password or PWD.
    bool HoldsPassword() const;
};

} // namespace vornal
