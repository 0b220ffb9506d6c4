// The Btrieve database: a client of the engine and a dictionary folder.
// Every database is one client with its own client identifier (so its own
// locks and transactions), kept in one process-wide list whose first entry is
// "DefaultDatabase". Connected, it holds the dictionary files of its folder
// open as tables and describes the tables named in them (DDFMgr.h).
#pragma once

#include "BTRVAPI32.h"
#include "Component.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace vornal {

class TBTRVTable;

enum class TTransactionType { ttExclusive, ttConcurent };
// The layout of FILE.DDF: dvSSQLv301 has no Xf$Reserved.
enum TDDFVersion { dvSSQLv301, dvPSQLv7, dvPSQLv2000 };
enum TDDFPaths { dpRelative, dpAbsolute, dpUNC };
// The dictionary files, in the order they open.
enum class TDDFFile { File, Field, Index, FieldExt };

class TBTRVDatabase : public TComponent {
    VORNAL_CLASS(TBTRVDatabase, TComponent)

public:
    // Registers the database; its ClientID is one more than the highest of the
    // databases that exist (the lowest free number past 65535).
    explicit TBTRVDatabase(TComponent* owner = nullptr);
    // Aborts an active transaction, disconnects, lets go of its tables and
    // leaves the list.
    ~TBTRVDatabase() override;

    bool Connected() const { return connected_; }
    // True opens the dictionary when the folder has one (while loading only
    // recorded for Loaded); an empty DatabaseName never connects. False
    // closes every bound table and frees the dictionary tables.
    void SetConnected(bool value);
    // Whether FILE.DDF, FIELD.DDF and INDEX.DDF are in the folder (any case).
    bool HasDictionary() const;
    // Whether the dictionary tables are open.
    bool DictionaryOpen() const { return dictionary_[0] != nullptr; }
    // The open dictionary table of a file; null when it is not open.
    TBTRVTable* DictionaryTable(TDDFFile file) const { return dictionary_[std::size_t(file)].get(); }

    const QString& DatabaseName() const { return databaseName_; }
    // Disconnects (unless loading); "\" reads as "/" and the name is kept
    // with a trailing "/"; the empty name stays empty.
    void SetDatabaseName(const QString& name);
    TDDFVersion DDFVersion() const { return ddfVersion_; }
    void SetDDFVersion(TDDFVersion version) { ddfVersion_ = version; }
    TDDFPaths DDFPaths() const { return ddfPaths_; }
    void SetDDFPaths(TDDFPaths paths) { ddfPaths_ = paths; }
    bool UpdateDDFs() const { return updateDDFs_; }
    void SetUpdateDDFs(bool value) { updateDDFs_ = value; }
    // Off again when connecting finds no FIELDEXT.DDF.
    bool UseExtFieldTypes() const { return useExtFieldTypes_; }
    void SetUseExtFieldTypes(bool value) { useExtFieldTypes_ = value; }

    std::uint16_t ClientID() const { return clientId_; }
    // Refused in a transaction; closes every bound table first.
    void SetClientID(std::uint16_t id);
    const QString& ClientApp() const { return clientApp_; }
    // Two characters: the value's first two completed with "A"; a character
    // with code 64 or below becomes "A".
    void SetClientApp(const QString& app);

    TTransactionType TransactionType() const { return transactionType_; }
    void SetTransactionType(TTransactionType type);
    TLockFlags TransactionFlags() const { return transactionFlags_; }
    // tfMultiLock removes tfSingleLock.
    void SetTransactionFlags(TLockFlags flags);

    bool InTransaction() const { return inTransaction_; }
    void SetInTransaction(bool on) { inTransaction_ = on; }

    // 12 zero bytes, the application identifier, the client number.
    std::array<std::uint8_t, 16>& ClientIdentifier() { return identifier_; }

    // Reads the location, fields and indexes of the table whose TableName is
    // a dictionary name; sets its Offsets to foManual.
    void ReadTableStructure(TBTRVTable& table);

    // The tables whose Database is this one, kept by the tables themselves.
    void AddTable(TBTRVTable* table);
    void RemoveTable(TBTRVTable* table);
    const std::vector<TBTRVTable*>& Tables() const { return tables_; }

    // Connects when Connected was set while loading.
    void Loaded() override;

private:
    [[noreturn]] void Fail(const QString& message) const;
    void UpdateIdentifier();
    void OpenDictionary();
    void CloseTables();
    // The dictionary tables under a new client identifier.
    void ReopenDictionary();
    void FreeDictionary();

    QString databaseName_;
    bool connected_ = false;
    bool connectWhenLoaded_ = false;
    TDDFVersion ddfVersion_ = dvPSQLv2000;
    TDDFPaths ddfPaths_ = dpRelative;
    bool updateDDFs_ = true;
    bool useExtFieldTypes_ = false;
    TLockFlags transactionFlags_ = 0;
    std::vector<TBTRVTable*> tables_;
    std::array<std::unique_ptr<TBTRVTable>, 4> dictionary_;
    std::uint16_t clientId_ = 0;
    QString clientApp_ = QStringLiteral("AA");
    TTransactionType transactionType_ = TTransactionType::ttExclusive;
    bool inTransaction_ = false;
    std::array<std::uint8_t, 16> identifier_{};
};

// The first database of the list ("DefaultDatabase").
TBTRVDatabase* DefaultBtrvDatabase();
// The databases registered now, in creation order.
std::vector<TBTRVDatabase*> BtrvDatabases();

// Program end, called from each program's main: frees every registered
// database, issues Stop through BtrieveCall and unloads the engine library.
// Calling it again does nothing.
void BtrvShutdown();

} // namespace vornal
