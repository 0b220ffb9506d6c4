#include "BTRVDatabase.h"

#include "BTRVAPI32.h"
#include "BTRVStatusCheck.h"
#include "ClassDescription.h"

#include <mutex>

namespace vornal {

namespace {

struct DatabaseList {
    std::mutex lock;
    std::vector<TBTRVDatabase*> databases;
    bool shutDown = false;
};

DatabaseList& List()
{
    static DatabaseList list;
    return list;
}

std::once_flag defaultCreated;
thread_local bool creatingDefault = false;

void EnsureDefault()
{
    std::call_once(defaultCreated, [] {
        creatingDefault = true;
        auto* database = new TBTRVDatabase(nullptr);
        creatingDefault = false;
        database->SetName(QStringLiteral("DefaultDatabase"));
    });
}

// With the list's lock held.
std::uint16_t NextClientId(const std::vector<TBTRVDatabase*>& databases)
{
    int highest = -1;
    for (const TBTRVDatabase* d : databases)
        highest = std::max<int>(highest, d->ClientID());
    if (highest < 65535)
        return std::uint16_t(highest + 1);
    std::vector<bool> used(65536);
    for (const TBTRVDatabase* d : databases)
        used[d->ClientID()] = true;
    for (int id = 0; id < 65536; ++id)
        if (!used[std::size_t(id)])
            return std::uint16_t(id);
    return 0;
}

} // namespace

const TClassInfo& TBTRVDatabase::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TBTRVDatabase>([](TPropertyBuilder<TBTRVDatabase>& p) {
        p.String("DatabaseName", &TBTRVDatabase::DatabaseName, &TBTRVDatabase::SetDatabaseName);
        p.Integer("ClientID", &TBTRVDatabase::ClientID, &TBTRVDatabase::SetClientID);
        p.String("ClientApp", &TBTRVDatabase::ClientApp, &TBTRVDatabase::SetClientApp)
            .Stored(
            [](const TBTRVDatabase& d) { return d.ClientApp() != QStringLiteral("AA"); });
    });
    return info;
}

TBTRVDatabase::TBTRVDatabase(TComponent* owner) : TComponent(owner)
{
    if (!creatingDefault)
        EnsureDefault();
    DatabaseList& list = List();
    std::lock_guard guard(list.lock);
    clientId_ = NextClientId(list.databases);
    list.databases.push_back(this);
    UpdateIdentifier();
}

TBTRVDatabase::~TBTRVDatabase()
{
    if (inTransaction_) {
        char scratch[256] = {};
        char position[B_POSITION_BLOCK_SIZE] = {};
        std::uint16_t length = 0;
        BtrieveCallWithClient(B_ABORT_TRAN, position, scratch, length, scratch, 0, identifier_.data());
        inTransaction_ = false;
    }
    DatabaseList& list = List();
    std::lock_guard guard(list.lock);
    std::erase(list.databases, this);
}

void TBTRVDatabase::Fail(const QString& message) const
{
    throw EBTRVException(BtrvMessageFrame(Name(), message, databaseName_));
}

void TBTRVDatabase::SetDatabaseName(const QString& name)
{
    databaseName_ = name.endsWith(QLatin1Char('\\')) ? name : name + QLatin1Char('\\');
}

void TBTRVDatabase::SetClientID(std::uint16_t id)
{
    if (inTransaction_)
        Fail(QStringLiteral("Cannot set client ID while transaction is active"));
    clientId_ = id;
    UpdateIdentifier();
}

void TBTRVDatabase::SetClientApp(const QString& app)
{
    if (inTransaction_)
        Fail(QStringLiteral("Cannot set client application ID while transaction is active"));
    QString two = (app + QStringLiteral("AA")).left(2);
    for (QChar& c : two)
        if (c.unicode() <= 64)
            c = QLatin1Char('A');
    clientApp_ = two;
    UpdateIdentifier();
}

void TBTRVDatabase::SetTransactionType(TTransactionType type)
{
    if (inTransaction_)
        Fail(QStringLiteral("Cannot set transaction type when already in transaction"));
    transactionType_ = type;
}

void TBTRVDatabase::UpdateIdentifier()
{
    identifier_.fill(0);
    const QByteArray app = clientApp_.toLatin1();
    identifier_[12] = std::uint8_t(app.size() > 0 ? app[0] : 0);
    identifier_[13] = std::uint8_t(app.size() > 1 ? app[1] : 0);
    identifier_[14] = std::uint8_t(clientId_ & 0xFF);
    identifier_[15] = std::uint8_t(clientId_ >> 8);
}

TBTRVDatabase* DefaultBtrvDatabase()
{
    EnsureDefault();
    DatabaseList& list = List();
    std::lock_guard guard(list.lock);
    return list.databases.empty() ? nullptr : list.databases.front();
}

std::vector<TBTRVDatabase*> BtrvDatabases()
{
    EnsureDefault();
    DatabaseList& list = List();
    std::lock_guard guard(list.lock);
    return list.databases;
}

void BtrvShutdown()
{
    DatabaseList& list = List();
    std::vector<TBTRVDatabase*> databases;
    {
        std::lock_guard guard(list.lock);
        if (list.shutDown)
            return;
        list.shutDown = true;
        databases = list.databases;
    }
    for (auto it = databases.rbegin(); it != databases.rend(); ++it)
        delete *it;
    char scratch[256] = {};
    char position[B_POSITION_BLOCK_SIZE] = {};
    std::uint16_t length = 0;
    BtrieveCall(B_STOP, position, scratch, length, scratch, 0);
    UnloadBtrieveLibrary();
}

} // namespace vornal
