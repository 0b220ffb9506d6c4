// The binding: loading by name, the fake engine seam, the call routines'
// checks and widths, the lock biases, the status check and the database's
// client identifier.
#include "BTRVAPI32.h"
#include "BTRVStatusCheck.h"
#include "BTRVTables.h"
#include "TestPaths.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

using namespace vornal;

namespace {

// A scripted engine that records what it is called with.
struct Recorded {
    std::uint16_t operation;
    std::uint32_t length;
    std::uint8_t keyLength;
    std::int8_t keyNumber;
    std::vector<std::uint8_t> client;
};
// Shared by both fake entry points and cleared in SetUp. FakeCall leaves client empty while
// FakeCallId fills it, so a test can tell which entry point the binding used.
std::vector<Recorded> calls;
// Written back through the length pointer and returned as the status by both fakes; SetUp resets
// both to 0 before each test.
std::uint32_t answerLength = 0;
std::int16_t answerStatus = 0;

std::int16_t FakeCall(std::uint16_t op, void*, void*, std::uint32_t* length, void*, std::uint8_t keyLength,
                      std::int8_t keyNumber)
{
    // The length is recorded before it is overwritten with answerLength, so a test sees both the
    // value the binding widened on the way in and the value it must cut on the way out.
    calls.push_back({op, *length, keyLength, keyNumber, {}});
    *length = answerLength;
    return answerStatus;
}

std::int16_t FakeCallId(std::uint16_t op, void*, void*, std::uint32_t* length, void*, std::uint8_t keyLength,
                        std::int8_t keyNumber, std::uint8_t* client)
{
    // Only the first 16 bytes of the client buffer are kept, the size of the database's client
    // identifier.
    calls.push_back({op, *length, keyLength, keyNumber, std::vector<std::uint8_t>(client, client + 16)});
    *length = answerLength;
    return answerStatus;
}

// Returns 0 whatever it is given, so any callback registration the binding makes succeeds.
std::int16_t FakeCallback(std::uint16_t, std::uint16_t, void*, void**, void*, void*)
{
    return 0;
}

class FakeEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        calls.clear();
        answerLength = 0;
        answerStatus = 0;
        // With these entry points installed, the call routines reach the fakes instead of a loaded
        // library; TearDown passes nullopt to drop them, so later tests are back on the real
        // loading path.
        SetBtrieveEngineForTests(TBtrieveEntryPoints{FakeCall, FakeCallId, FakeCallback});
    }
    void TearDown() override { SetBtrieveEngineForTests(std::nullopt); }
};

} // namespace

// VORNAL_BTRV_LIBRARY names a file that does not exist yet, so loading and every call through
// either routine give 20. Once the real library is copied there, the next call loads it without an
// explicit LoadBtrieveLibrary and reaches the engine, which answers B_FILE_NOT_OPEN for a read
// with no open file.
TEST(BtrvBinding, MissingLibraryGives20UntilItAppears)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("libengine.so");
    qputenv("VORNAL_BTRV_LIBRARY", path.toLocal8Bit());
    char position[128] = {}, data[16] = {}, key[256] = {};
    std::uint16_t length = 16;
    std::uint8_t client[16] = {};
    EXPECT_EQ(LoadBtrieveLibrary(), 20);
    for (std::uint16_t op : {B_OPEN, B_GET_FIRST, B_STAT, B_STOP}) {
        EXPECT_EQ(BtrieveCall(op, position, data, length, key, 0), 20) << op;
        EXPECT_EQ(BtrieveCallWithClient(op, position, data, length, key, 0, client), 20) << op;
    }
    ASSERT_TRUE(QFile::copy(QStringLiteral(VORNAL_BTRV_LIBRARY_FILE), path));
    EXPECT_EQ(BtrieveCallWithClient(B_GET_FIRST, position, data, length, key, 0, client), B_FILE_NOT_OPEN)
        << "found at the next call";
    // Unloading makes the next LoadBtrieveLibrary look the library up again, this time by the
    // build's default name because the setting is removed.
    UnloadBtrieveLibrary();
    qunsetenv("VORNAL_BTRV_LIBRARY");
    EXPECT_EQ(LoadBtrieveLibrary(), 0) << "the build's library by name, with no setting";
    EXPECT_EQ(BtrieveLibraryName(), QStringLiteral("libwbtrv32.so"));
    UnloadBtrieveLibrary();
}

// A null position, data or key buffer is answered with status 1 before the engine is reached;
// calls staying empty proves the fake was never entered.
TEST_F(FakeEngine, MissingBufferGives1WithoutAnEngineCall)
{
    char position[128] = {}, data[16] = {}, key[256] = {};
    std::uint16_t length = 16;
    std::uint8_t client[16] = {};
    EXPECT_EQ(BtrieveCall(B_GET_FIRST, nullptr, data, length, key, 0), 1);
    EXPECT_EQ(BtrieveCall(B_GET_FIRST, position, nullptr, length, key, 0), 1);
    EXPECT_EQ(BtrieveCall(B_GET_FIRST, position, data, length, nullptr, 0), 1);
    EXPECT_EQ(BtrieveCallWithClient(B_GET_FIRST, nullptr, data, length, key, 0, client), 1);
    EXPECT_EQ(BtrieveCallWithClient(B_GET_FIRST, position, data, length, nullptr, 0, client), 1);
    EXPECT_TRUE(calls.empty());
}

// Traced: the 16-bit length 0xFFFE goes to the engine as 32 bits unchanged; the engine's answer
// 0x12345 comes back as its low 16 bits, 0x2345. The key length is replaced by 255, while the
// negative key number and the status 22 pass through.
TEST_F(FakeEngine, LengthsAreWidenedAndCutTo16Bits)
{
    char position[128] = {}, data[16] = {}, key[256] = {};
    std::uint8_t client[16] = {1, 2, 3};
    std::uint16_t length = 0xFFFE;
    answerLength = 0x12345;
    answerStatus = 22;
    // An operation code with a lock bias of 200 added is passed on as given, not split or checked
    // against the known operations.
    EXPECT_EQ(BtrieveCallWithClient(std::uint16_t(B_GET_NEXT + 200), position, data, length, key, -2, client), 22);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].operation, B_GET_NEXT + 200);
    EXPECT_EQ(calls[0].length, 0xFFFEu);
    EXPECT_EQ(calls[0].keyLength, 255) << "the engine is always told 255";
    EXPECT_EQ(calls[0].keyNumber, -2);
    EXPECT_EQ(calls[0].client, std::vector<std::uint8_t>(client, client + 16));
    EXPECT_EQ(length, 0x2345) << "the low 16 bits of the answer";
    length = 7;
    EXPECT_EQ(BtrieveCall(B_STOP, position, data, length, key, 0), 22);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(calls[1].client.empty()) << "the plain entry point";
}

// Single lock is 100 with wait and 200 without; multi lock is 300 with wait and 400 without. Wait
// alone adds nothing. When both lock flags are set, multi wins and single is dropped from the
// normalized flags, so the bias equals that of multi alone.
TEST(BtrvBinding, LockBiasTable)
{
    struct Case {
        TLockFlags flags;
        std::uint16_t bias;
        TLockFlags normalized;
    };
    const Case cases[] = {
        {0, 0, 0},
        {tfWait, 0, tfWait},
        {tfSingleLock | tfWait, 100, tfSingleLock | tfWait},
        {tfSingleLock, 200, tfSingleLock},
        {tfMultiLock | tfWait, 300, tfMultiLock | tfWait},
        {tfMultiLock, 400, tfMultiLock},
        {tfMultiLock | tfSingleLock, 400, tfMultiLock},
        {tfMultiLock | tfSingleLock | tfWait, 300, tfMultiLock | tfWait},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LockBias(c.flags), c.bias) << c.flags;
        EXPECT_EQ(NormalizeLockFlags(c.flags), c.normalized) << c.flags;
    }
}

// Each accepted status is returned unchanged. With the fourth argument true, 22 becomes 0. Each
// refused status throws an EBTRVException whose message repeats the name and the path.
TEST(BtrvStatusCheck, AcceptedSetMessageAndHandler)
{
    for (std::int16_t accepted : {0, 4, 8, 9, 43, 59, 64})
        EXPECT_EQ(CheckStatus(nullptr, "Tbl", "c:\\x.btr", false, accepted, {}), accepted);
    EXPECT_EQ(CheckStatus(nullptr, "Tbl", "c:\\x.btr", true, 22, {}), 0) << "22 with VarRecs";
    for (std::int16_t refused : {1, 3, 20, 22, 41, 60, 82, 105}) {
        try {
            CheckStatus(nullptr, "Tbl", "c:\\x.btr", false, refused, {});
            ADD_FAILURE() << refused << " passed";
        } catch (const EBTRVException& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Tbl: Tbl (Status: %1 on c:\\x.btr)(c:\\x.btr).").arg(refused));
        }
    }
    try {
        CheckStatus(nullptr, "", "f.btr", false, 2, {});
        ADD_FAILURE();
    } catch (const EBTRVException& e) {
        EXPECT_EQ(e.message(), QStringLiteral(":  (Status: 2 on f.btr)(f.btr).")) << "an empty name";
    }
    // A handler that sets raise to false turns the throw into a plain return of the status. One
    // that leaves raise alone still throws. The last case's FAIL shows the handler is not called
    // at all for status 0.
    std::vector<std::int16_t> told;
    const TStatusErrorEvent suppress = [&](TComponent*, std::int16_t status, bool& raise) {
        told.push_back(status);
        raise = false;
    };
    EXPECT_EQ(CheckStatus(nullptr, "Tbl", "f", false, 105, suppress), 105);
    EXPECT_EQ(told, std::vector<std::int16_t>{105});
    const TStatusErrorEvent keep = [&](TComponent*, std::int16_t, bool&) {};
    EXPECT_THROW(CheckStatus(nullptr, "Tbl", "f", false, 105, keep), EBTRVException);
    EXPECT_EQ(CheckStatus(nullptr, "Tbl", "f", false, 0, [](TComponent*, std::int16_t, bool&) { FAIL(); }), 0);
}

// The client app is kept as exactly two characters: short input is padded with 'A', long input is
// cut, and a character that is not a letter becomes 'A' ("1x" gives "Ax"), while lower case stays.
TEST(BtrvDatabase, ClientAppRulesAndIdentifier)
{
    TBTRVDatabase db;
    struct Case {
        QString given, kept;
    };
    const Case cases[] = {{"", "AA"}, {"B", "BA"}, {"XYZ", "XY"}, {"1x", "Ax"}, {"@@", "AA"}, {"zz", "zz"}};
    for (const Case& c : cases) {
        db.SetClientApp(c.given);
        EXPECT_EQ(db.ClientApp(), c.kept) << c.given.toStdString();
    }
    db.SetClientApp("QR");
    db.SetClientID(0x1234);
    // The identifier is 12 zero bytes, the two app letters, then the client ID low byte first:
    // 0x1234 gives 0x34 at 14 and 0x12 at 15.
    const auto& id = db.ClientIdentifier();
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(id[std::size_t(i)], 0);
    EXPECT_EQ(id[12], 'Q');
    EXPECT_EQ(id[13], 'R');
    EXPECT_EQ(id[14], 0x34);
    EXPECT_EQ(id[15], 0x12);
    // While in a transaction, changing the ID, the app or the transaction type throws instead of
    // taking effect.
    db.SetInTransaction(true);
    EXPECT_THROW(db.SetClientID(3), EBTRVException);
    EXPECT_THROW(db.SetClientApp("CC"), EBTRVException);
    EXPECT_THROW(db.SetTransactionType(TTransactionType::ttConcurent), EBTRVException);
    db.SetInTransaction(false);
    // "\\" reads as "/", a trailing "/" is added, the empty name stays empty
    db.SetDatabaseName("C:\\DB");
    EXPECT_EQ(db.DatabaseName(), "C:/DB/");
    db.SetDatabaseName("/srv/db/");
    EXPECT_EQ(db.DatabaseName(), "/srv/db/");
    db.SetDatabaseName("");
    EXPECT_EQ(db.DatabaseName(), "");
}

// The default database holds 0, so the next one gets 1. After that one moves to 65535 there is no
// number above the highest, so the third takes the lowest free one, which is 1 again.
TEST(BtrvDatabase, DefaultDatabaseFirstAndNewNumbersAboveTheHighest)
{
    TBTRVDatabase* first = DefaultBtrvDatabase();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Name(), "DefaultDatabase");
    EXPECT_EQ(first->ClientID(), 0);
    TBTRVDatabase second;
    EXPECT_EQ(second.ClientID(), 1);
    second.SetClientID(65535);
    TBTRVDatabase third;
    EXPECT_EQ(third.ClientID(), 1) << "past 65535, the lowest free number";
}

// 320 databases are built at once on 16 threads. All their numbers being distinct shows that
// numbering is serialized across threads.
TEST(BtrvDatabase, DatabasesMadeOnSixteenThreadsGetDistinctNumbers)
{
    std::vector<TBTRVDatabase*> made(16 * 20);
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i)
                made[std::size_t(t * 20 + i)] = new TBTRVDatabase(nullptr);
        });
    for (std::thread& t : threads)
        t.join();
    std::set<std::uint16_t> numbers;
    for (TBTRVDatabase* d : made)
        numbers.insert(d->ClientID());
    EXPECT_EQ(numbers.size(), made.size());
    for (TBTRVDatabase* d : made)
        delete d;
}

// Last in the file: program end frees every database of the process.
class ProgramEnd : public FakeEngine {};

// Deleting a database that is still in a transaction sends one B_ABORT_TRAN through the client
// entry point, carrying its ID's low byte at 14. BtrvShutdown, called twice, sends B_STOP through
// the plain entry point only once and empties the registry, which also takes the default database,
// so this test runs last.
TEST_F(ProgramEnd, DestroyedInTransactionAbortsAndShutdownStopsOnce)
{
    auto* db = new TBTRVDatabase(nullptr);
    db->SetInTransaction(true);
    const std::uint16_t number = db->ClientID();
    delete db;
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].operation, B_ABORT_TRAN);
    EXPECT_EQ(calls[0].client[14], number & 0xFF);
    calls.clear();
    // Left undeleted on purpose: it and the default database are what BtrvShutdown must free,
    // which is why at least two are registered.
    new TBTRVDatabase(nullptr); // still registered at the end
    const std::size_t before = BtrvDatabases().size();
    EXPECT_GE(before, 2u);
    BtrvShutdown();
    BtrvShutdown();
    std::size_t stops = 0;
    for (const Recorded& c : calls)
        stops += c.operation == B_STOP && c.client.empty();
    EXPECT_EQ(stops, 1u) << "Stop through the plain entry point, once";
    EXPECT_TRUE(BtrvDatabases().empty()) << "the databases were freed";
}
