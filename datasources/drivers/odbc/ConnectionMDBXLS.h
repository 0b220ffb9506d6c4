#pragma once
// The Excel and Access file driver: FileName (an .xls, .xlsx or .mdb file,
// through the project's macro expansion) and ReadOnly. The connection string
// of an ADO driver is built from them for the description and location, but
// the file is opened from FileName itself, so any path works, ";" included.
#include "CustomConnectionADO.h"

namespace vornal {

// The ADO string of a file by its extension (ignoring case); empty for
// another extension.
QString MDBXLSConnectionString(const QString& fileName, bool readOnly);

class TConnectionMDBXLS : public TCustomConnectionADO {
    VORNAL_CLASS(TConnectionMDBXLS, TCustomConnectionADO)

    static QString GetDriverName() { return QStringLiteral("Excel and Access files"); }

    // --- published ---
    QString FileName() const { return fileName_; }
    void SetFileName(const QString& fileName);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);

    // From another Excel and Access driver: FileName and ReadOnly; else as an ADO driver.
    void Assign(const TPersistent* source) override;

    // Opens FileName (no login); an extension other than .xls, .xlsx or .mdb fails.
    void Connect() override;

private:
    void Rebuild();

    QString fileName_;
    bool readOnly_ = false;
};

} // namespace vornal
