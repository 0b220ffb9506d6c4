#pragma once
// A connection driver for the model tests: queries run on an SQLite database
// file through the in-memory query data set. It records the parameters of
// the last query and can hide its columns until a query runs (as drivers do
// whose engines learn them only then).
#include "VornalDatabaseConnection.h"

#include <QTemporaryDir>

#include <optional>

struct sqlite3;

namespace vornal {

class TConnectionFake : public TConnection {
    VORNAL_CLASS(TConnectionFake, TConnection)

    TConnectionFake();
    ~TConnectionFake() override;
    static QString GetDriverName() { return QStringLiteral("Fake"); }

    // --- published ---
    // The database file; passes through the macro expansion on connecting.
    const QString& FileName() const { return fileName_; }
    void SetFileName(const QString& v) { fileName_ = v; }
    // Whether a query describes its columns before it runs.
    bool Describes() const { return describes_; }
    void SetDescribes(bool v) { describes_ = v; }

    // --- what the tests look at ---
    TVornalParams LastParams;
    QString ExpandedFileName;

    void GetDescription(QStringList& lines) override { lines << fileName_; }
    QString GetLocationText() override { return fileName_; }
    // Opens the file for reading and writing; a missing file fails.
    void Connect() override;
    void Disconnect() override;
    bool IsConnected() const override { return db_ != nullptr; }
    void GetTableNames(QStringList& list) override;
    void GetFieldNames(const QString& tableName, QStringList& list) override;
    void AssignParams(TQueryDataSet& query, const TVornalParams& params) const override;
    int ExecSQL(const QString& sql, const TVornalParams& params) override;
    int ExecQuery(TQueryDataSet&, const TVornalParams&) override { throw Exception("not supported"); }
    Variant LookupValue(const QString&, const QString&, const QString&, const TVornalParams&) override
    {
        throw Exception("not supported");
    }
    std::unique_ptr<TDataSet> CreateTableDataSet(const QString&) override { throw Exception("not supported"); }
    bool SupportsQueries() const override { return true; }
    bool SupportsTables() const override { return false; }
    bool ExtraCapability() const override { return false; }
    bool SupportsTransactions() const override { return false; }

protected:
    std::unique_ptr<TQueryDataSet> NewQuery() override;

private:
    QString fileName_;
    bool describes_ = true;
    sqlite3* db_ = nullptr;
};

// Registers the fake driver, the item kinds and the headless root and panel.
void RegisterModelForTests();

// A new SQLite file with the script run on it.
void CreateDatabaseFile(const QString& fileName, const QString& script);

// Points the shared settings and documents folders at a temporary folder for
// the life of the object.
class TestFolders {
public:
    TestFolders();
    ~TestFolders();
    QString Path() const { return dir_.path() + u'/'; }
    // Writes the shared settings file's "Settings" section.
    void WriteSettings(const QString& serverFolder, const QString& port = QString()) const;

private:
    static std::optional<QByteArray> Saved(const char* name);
    static void Restore(const char* name, const std::optional<QByteArray>& value);

    QTemporaryDir dir_;
    std::optional<QByteArray> oldCommon_;
    std::optional<QByteArray> oldDocuments_;
};

} // namespace vornal
