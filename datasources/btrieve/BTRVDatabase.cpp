/*
 * Implements the database component and the process-wide list of databases. Each database
 * registers under the list's mutex and gets a client number, and UpdateIdentifier folds that
 * number and the application code into the 16-byte identifier passed with client calls. The
 * default database is created lazily, once, before the first other database or list query, which
 * keeps it first in the list. Connecting opens the dictionary tables, and disconnecting, changing
 * the client and shutting down close or free them. BtrvShutdown deletes every database and then
 * stops and unloads the engine.
 */
#include "BTRVDatabase.h"

#include "BTRVStatusCheck.h"
#include "BTRVTable.h"
#include "ClassDescription.h"
#include "DDFMgr.h"

#include <mutex>

namespace vornal {

namespace {

// The registered databases in creation order, with shutDown making a second BtrvShutdown return at
// once.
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
// Set while this thread constructs the default, so that constructor does not enter call_once again
// on the same flag.
thread_local bool creatingDefault = false;

void EnsureDefault()
{
    // Runs before the caller's own database registers, so "DefaultDatabase" always takes the front
    // of the list and client number 0. After BtrvShutdown it is not created again.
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
    // With no databases the highest is -1, so the first number handed out is 0. Databases 0, 1 and
    // 5 give 6.
    int highest = -1;
    for (const TBTRVDatabase* d : databases)
        highest = std::max<int>(highest, d->ClientID());
    if (highest < 65535)
        return std::uint16_t(highest + 1);
    // Only when 65535 is taken is the lowest free number searched for; if every number is in use
    // the result is 0, shared with another database.
    std::vector<bool> used(65536);
    for (const TBTRVDatabase* d : databases)
        used[d->ClientID()] = true;
    for (int id = 0; id < 65536; ++id)
        if (!used[std::size_t(id)])
            return std::uint16_t(id);
    return 0;
}

// Names listed in the order of each enum's values.
constexpr const char* kTransactionTypeNames[] = {"ttExclusive", "ttConcurent"};
constexpr TEnumInfo kTransactionTypeInfo{"TTransactionType", kTransactionTypeNames};
constexpr const char* kLockFlagNames[] = {"tfSingleLock", "tfMultiLock", "tfWait"};
constexpr TEnumInfo kLockFlagsInfo{"TLockFlag", kLockFlagNames};
constexpr const char* kDDFVersionNames[] = {"dvSSQLv301", "dvPSQLv7", "dvPSQLv2000"};
constexpr TEnumInfo kDDFVersionInfo{"TDDFVersion", kDDFVersionNames};
constexpr const char* kDDFPathsNames[] = {"dpRelative", "dpAbsolute", "dpUNC"};
constexpr TEnumInfo kDDFPathsInfo{"TDDFPaths", kDDFPathsNames};

} // namespace

const TClassInfo& TBTRVDatabase::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TBTRVDatabase>([](TPropertyBuilder<TBTRVDatabase>& p) {
        p.Boolean("Connected", &TBTRVDatabase::Connected, &TBTRVDatabase::SetConnected).Default(false);
        p.String("DatabaseName", &TBTRVDatabase::DatabaseName, &TBTRVDatabase::SetDatabaseName);
        p.Enum("TransactionType", kTransactionTypeInfo, &TBTRVDatabase::TransactionType,
               &TBTRVDatabase::SetTransactionType)
            .Default(int(TTransactionType::ttExclusive));
        p.Set("TransactionFlags", kLockFlagsInfo, &TBTRVDatabase::TransactionFlags,
              &TBTRVDatabase::SetTransactionFlags)
            .Default(0);
        p.Boolean("UseExtFieldTypes", &TBTRVDatabase::UseExtFieldTypes, &TBTRVDatabase::SetUseExtFieldTypes)
            .Default(false);
        p.Integer("ClientID", &TBTRVDatabase::ClientID, &TBTRVDatabase::SetClientID);
        p.String("ClientApp", &TBTRVDatabase::ClientApp, &TBTRVDatabase::SetClientApp)
            .Stored(
            [](const TBTRVDatabase& d) { return d.ClientApp() != QStringLiteral("AA"); });
        p.Boolean("UpdateDDFs", &TBTRVDatabase::UpdateDDFs, &TBTRVDatabase::SetUpdateDDFs).Default(true);
        p.Enum("DDFVersion", kDDFVersionInfo, &TBTRVDatabase::DDFVersion, &TBTRVDatabase::SetDDFVersion)
            .Default(dvPSQLv2000);
        p.Enum("DDFPaths", kDDFPathsInfo, &TBTRVDatabase::DDFPaths, &TBTRVDatabase::SetDDFPaths).Default(dpRelative);
    });
    return info;
}

TBTRVDatabase::TBTRVDatabase(TComponent* owner) : TComponent(owner)
{
    // The default's own construction skips this; every other construction makes sure the default
    // exists first.
    if (!creatingDefault)
        EnsureDefault();
    DatabaseList& list = List();
    std::lock_guard guard(list.lock);
    clientId_ = NextClientId(list.databases);
    list.databases.push_back(this);
    // Fills the identifier from the new number and the initial "AA".
    UpdateIdentifier();
}

TBTRVDatabase::~TBTRVDatabase()
{
    if (inTransaction_) {
        // The call routines refuse null buffers, so zeroed scratch buffers stand in. The
        // identifier makes the abort apply to this client's transaction.
        char scratch[256] = {};
        char position[B_POSITION_BLOCK_SIZE] = {};
        std::uint16_t length = 0;
        BtrieveCallWithClient(B_ABORT_TRAN, position, scratch, length, scratch, 0, identifier_.data());
        inTransaction_ = false;
    }
    SetConnected(false);
    // A copy is iterated because the tables leave tables_ through RemoveTable while the loop runs.
    for (TBTRVTable* table : std::vector<TBTRVTable*>(tables_))
        table->SetDatabase(nullptr);
    DatabaseList& list = List();
    std::lock_guard guard(list.lock);
    // Leaving the list last keeps the database findable until its tables and dictionary are gone.
    std::erase(list.databases, this);
}

void TBTRVDatabase::Fail(const QString& message) const
{
    throw EBTRVException(BtrvMessageFrame(Name(), message, databaseName_));
}

void TBTRVDatabase::SetDatabaseName(const QString& name)
{
    // While loading, the connection is not touched, so a loaded Connected survives a later
    // DatabaseName.
    if (!(ComponentState() & csLoading))
        SetConnected(false);
    const QString slashed = BtrvSlashes(name);
    // Example: "data" becomes "data/", "data/" stays, and "" stays empty, which keeps
    // SetConnected(true) from doing anything.
    databaseName_ = slashed.isEmpty() || slashed.endsWith(QLatin1Char('/')) ? slashed : slashed + QLatin1Char('/');
}

void TBTRVDatabase::SetConnected(bool value)
{
    // While loading, the value is only recorded; Loaded applies it.
    if (ComponentState() & csLoading) {
        connectWhenLoaded_ = value;
        return;
    }
    if (value == connected_ || (value && databaseName_.isEmpty()))
        return;
    if (!value) {
        CloseTables();
        FreeDictionary();
        connected_ = false;
        return;
    }
    // A folder without dictionary still connects, with no dictionary tables.
    if (HasDictionary())
        OpenDictionary();
    // Set only after OpenDictionary returns, so a throw leaves the database disconnected.
    connected_ = true;
}

void TBTRVDatabase::Loaded()
{
    // SetConnected acts only when csLoading is clear, so it is called after the base class's
    // Loaded. The flag is cleared first so it is not applied twice.
    TComponent::Loaded();
    if (connectWhenLoaded_) {
        connectWhenLoaded_ = false;
        SetConnected(true);
    }
}

bool TBTRVDatabase::HasDictionary() const
{
    // FIELDEXT.DDF is not required; only the three other files decide.
    for (TDDFFile file : {TDDFFile::File, TDDFFile::Field, TDDFFile::Index})
        if (FindFileIgnoringCase(databaseName_, DDFLayout(file, ddfVersion_).fileName).isEmpty())
            return false;
    return true;
}

void TBTRVDatabase::OpenDictionary()
{
    try {
        for (TDDFFile file : {TDDFFile::File, TDDFFile::Field, TDDFFile::Index, TDDFFile::FieldExt}) {
            const QString path = FindFileIgnoringCase(databaseName_, DDFLayout(file, ddfVersion_).fileName);
            // FieldExt is last, so breaking here ends the loop. Its absence, or not wanting it,
            // turns useExtFieldTypes_ off.
            if (file == TDDFFile::FieldExt && (!useExtFieldTypes_ || path.isEmpty())) {
                useExtFieldTypes_ = false;
                break;
            }
            auto table = std::make_unique<TBTRVTable>();
            // The component name is the file name with "." as "_", e.g. FILE.DDF gives FILE_DDF.
            table->SetName(QString(DDFLayout(file, ddfVersion_).fileName).replace(QLatin1Char('.'), QLatin1Char('_')));
            table->SetDatabase(this);
            table->SetTableName(path);
            DescribeDDFFile(file, ddfVersion_, table->BTRVFields());
            if (file != TDDFFile::FieldExt)
                table->SetFileOwner(DDFOwnerName());
            // Stored before Open, so a table whose Open throws is freed with the others.
            dictionary_[std::size_t(file)] = std::move(table);
            dictionary_[std::size_t(file)]->Open();
        }
    } catch (...) {
        // Frees every table opened so far, leaving dictionary_[0] null so DictionaryOpen reports
        // false, then rethrows.
        FreeDictionary();
        throw;
    }
}

void TBTRVDatabase::CloseTables()
{
    for (TBTRVTable* table : std::vector<TBTRVTable*>(tables_))
        table->Close();
}

void TBTRVDatabase::ReopenDictionary()
{
    try {
        // Skips null slots, such as FieldExt when it was not opened.
        for (auto& table : dictionary_)
            if (table)
                table->Open();
    } catch (...) {
        // A dictionary that cannot reopen under the new identifier leaves the database
        // disconnected.
        SetConnected(false);
        throw;
    }
}

void TBTRVDatabase::FreeDictionary()
{
    for (auto& table : dictionary_)
        table.reset();
}

void TBTRVDatabase::ReadTableStructure(TBTRVTable& table)
{
    ReadDDFStructure(*this, table);
}

void TBTRVDatabase::AddTable(TBTRVTable* table)
{
    // Adding a table twice keeps one entry.
    if (std::find(tables_.begin(), tables_.end(), table) == tables_.end())
        tables_.push_back(table);
}

void TBTRVDatabase::RemoveTable(TBTRVTable* table)
{
    std::erase(tables_, table);
}

void TBTRVDatabase::SetClientID(std::uint16_t id)
{
    // Fail throws, so nothing below runs during a transaction.
    if (inTransaction_)
        Fail(QStringLiteral("Cannot set client ID while transaction is active"));
    // Bound tables are closed before the identifier changes. Only the dictionary tables reopen;
    // other tables stay closed.
    CloseTables();
    clientId_ = id;
    UpdateIdentifier();
    ReopenDictionary();
}

void TBTRVDatabase::SetClientApp(const QString& app)
{
    if (inTransaction_)
        Fail(QStringLiteral("Cannot set client application ID while transaction is active"));
    CloseTables();
    // Example: "x" gives "xA", "" gives "AA", and "1b" gives "Ab" because "1" has code 49.
    QString two = (app + QStringLiteral("AA")).left(2);
    for (QChar& c : two)
        if (c.unicode() <= 64)
            c = QLatin1Char('A');
    clientApp_ = two;
    UpdateIdentifier();
    ReopenDictionary();
}

void TBTRVDatabase::SetTransactionType(TTransactionType type)
{
    if (inTransaction_)
        Fail(QStringLiteral("Cannot set transaction type when already in transaction"));
    transactionType_ = type;
}

void TBTRVDatabase::SetTransactionFlags(TLockFlags flags)
{
    if (inTransaction_)
        Fail(QStringLiteral("Cannot set transaction flags when already in transaction"));
    // Stored normalised, so tfSingleLock never sits beside tfMultiLock.
    transactionFlags_ = NormalizeLockFlags(flags);
}

void TBTRVDatabase::UpdateIdentifier()
{
    identifier_.fill(0);
    const QByteArray app = clientApp_.toLatin1();
    // Bytes 0 to 11 stay zero; bytes 12 and 13 hold the application characters.
    identifier_[12] = std::uint8_t(app.size() > 0 ? app[0] : 0);
    identifier_[13] = std::uint8_t(app.size() > 1 ? app[1] : 0);
    // The client number is stored low byte first: 258 gives 0x02 then 0x01.
    identifier_[14] = std::uint8_t(clientId_ & 0xFF);
    identifier_[15] = std::uint8_t(clientId_ >> 8);
}

TBTRVDatabase* DefaultBtrvDatabase()
{
    EnsureDefault();
    DatabaseList& list = List();
    std::lock_guard guard(list.lock);
    // Null once BtrvShutdown has emptied the list.
    return list.databases.empty() ? nullptr : list.databases.front();
}

std::vector<TBTRVDatabase*> BtrvDatabases()
{
    EnsureDefault();
    DatabaseList& list = List();
    std::lock_guard guard(list.lock);
    // A copy, so the caller can iterate it while databases are created or deleted.
    return list.databases;
}

void BtrvShutdown()
{
    DatabaseList& list = List();
    std::vector<TBTRVDatabase*> databases;
    {
        // The flag is set under the lock, so of two concurrent calls only one goes on.
        std::lock_guard guard(list.lock);
        if (list.shutDown)
            return;
        list.shutDown = true;
        databases = list.databases;
    }
    // The lock is released first because each destructor takes it to leave the list. Deletion runs
    // newest first, with the default last.
    for (auto it = databases.rbegin(); it != databases.rend(); ++it)
        delete *it;
    char scratch[256] = {};
    char position[B_POSITION_BLOCK_SIZE] = {};
    std::uint16_t length = 0;
    // Stop goes through BtrieveCall after every database is gone; scratch buffers satisfy its null
    // check.
    BtrieveCall(B_STOP, position, scratch, length, scratch, 0);
    UnloadBtrieveLibrary();
}

} // namespace vornal
