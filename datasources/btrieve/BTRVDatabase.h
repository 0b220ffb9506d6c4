// The Btrieve database as a client of the engine: every database is one
// client with its own client identifier (so its own locks and transactions),
// kept in one process-wide list whose first entry is "DefaultDatabase".
#pragma once

#include "Component.h"

#include <array>
#include <cstdint>
#include <vector>

namespace vornal {

enum class TTransactionType { ttExclusive, ttConcurent };

class TBTRVDatabase : public TComponent {
    VORNAL_CLASS(TBTRVDatabase, TComponent)

public:
    // Registers the database; its ClientID is one more than the highest of the
    // databases that exist (the lowest free number past 65535).
    explicit TBTRVDatabase(TComponent* owner = nullptr);
    // Aborts an active transaction and leaves the list.
    ~TBTRVDatabase() override;

    const QString& DatabaseName() const { return databaseName_; }
    // Kept with a trailing backslash.
    void SetDatabaseName(const QString& name);

    std::uint16_t ClientID() const { return clientId_; }
    void SetClientID(std::uint16_t id);
    const QString& ClientApp() const { return clientApp_; }
    // Two characters: the value's first two completed with "A"; a character
    // with code 64 or below becomes "A".
    void SetClientApp(const QString& app);

    TTransactionType TransactionType() const { return transactionType_; }
    void SetTransactionType(TTransactionType type);

    bool InTransaction() const { return inTransaction_; }
    void SetInTransaction(bool on) { inTransaction_ = on; }

    // 12 zero bytes, the application identifier, the client number.
    std::array<std::uint8_t, 16>& ClientIdentifier() { return identifier_; }

private:
    [[noreturn]] void Fail(const QString& message) const;
    void UpdateIdentifier();

    QString databaseName_;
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
