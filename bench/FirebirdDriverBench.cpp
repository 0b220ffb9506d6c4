// Opening and walking a 100,000-row query through the Firebird driver's query
// data set, against a bare client-library fetch loop over the same query in
// the same run. Needs the server of VORNAL_FB_HOST/PORT/USER/PASSWORD/DATABASE
// (scripts/bench starts one). Both sides open anew each time; the first open in a fresh process
// ("first open ratio", what a user waits for) and the best warm round ("ratio")
// are printed, each as bare time / ours (1 = as fast).
#include "BenchTiming.h"
#include "ConnectionIB.h"
#include "SalesQueryBench.h"

#include <ibase.h>

#include <cstdio>
#include <stdexcept>
#include <vector>

using namespace vornal;

namespace {

// Must match the 100000 in the EXECUTE BLOCK loop below, since the checksum in main expects ids 0
// to kRows - 1.
constexpr int kRows = 100000;
const char* kTable = "BENCH_SALES";
const QString kQuery = QStringLiteral("SELECT ID, NAME, AMOUNT, DAY_ FROM BENCH_SALES");

// A status vector signals an error when its first word is 1 and its second is a nonzero code;
// fb_interpret writes the first message into the buffer, and only that message goes into the
// exception.
void Check(const ISC_STATUS* status)
{
    if (status[0] == 1 && status[1] != 0) {
        char buffer[512];
        const ISC_STATUS* vector = status;
        fb_interpret(buffer, sizeof buffer, &vector);
        throw std::runtime_error(buffer);
    }
}

struct Server {
    QString database, user, password;
};

// A bare attachment with one read-committed transaction.
struct Attachment {
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    ISC_STATUS_ARRAY status{};

    // The DPB is a version byte, then for each item a tag, a one-byte length and the value bytes;
    // a user named "bob" adds the tag, 3, 'b', 'o', 'b'.
    explicit Attachment(const Server& server)
    {
        QByteArray dpb(1, char(isc_dpb_version1));
        for (const auto& [item, value] : {std::pair{char(isc_dpb_user_name), server.user.toUtf8()},
                                          std::pair{char(isc_dpb_password), server.password.toUtf8()},
                                          std::pair{char(isc_dpb_lc_ctype), QByteArray("UTF8")}}) {
            dpb += item;
            dpb += char(value.size());
            dpb += value;
        }
        const QByteArray name = server.database.toUtf8();
        isc_attach_database(status, short(name.size()), name.constData(), &db, short(dpb.size()), dpb.constData());
        Check(status);
        // A read-committed, record-version transaction that can write, as the DROP, CREATE and
        // EXECUTE BLOCK in CreateTable need.
        static const char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version};
        isc_start_transaction(status, &tr, 1, &db, static_cast<unsigned short>(sizeof tpb), tpb);
        Check(status);
    }
    ~Attachment()
    {
        isc_commit_transaction(status, &tr);
        isc_detach_database(status, &db);
    }
    // commit_retaining commits each statement's work but keeps tr open, so a table created by one
    // Run is visible to the next Run on the same attachment.
    void Run(const char* sql)
    {
        isc_dsql_execute_immediate(status, &db, &tr, 0, sql, SQL_DIALECT_V6, nullptr);
        Check(status);
        isc_commit_retaining(status, &tr);
        Check(status);
    }
};

// Every tenth row (i divisible by 10) gets a NULL AMOUNT, so 10,000 of the 100,000 rows count as
// nulls; names repeat every 5000 rows and days every 365.
void CreateTable(const Server& server)
{
    Attachment a(server);
    try {
        // On a fresh database the DROP fails and Check throws before commit_retaining, leaving the
        // transaction open for the CREATE.
        a.Run("DROP TABLE BENCH_SALES");
    } catch (const std::runtime_error&) {
        // not there yet
    }
    a.Run("CREATE TABLE BENCH_SALES (ID INTEGER, NAME VARCHAR(20) CHARACTER SET UTF8, AMOUNT DOUBLE PRECISION, "
          "DAY_ DATE)");
    a.Run("EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < 100000) DO BEGIN "
          "INSERT INTO BENCH_SALES VALUES (:i, 'customer ' || mod(:i, 5000), "
          "IIF(mod(:i, 10) = 0, NULL, :i * 0.25), DATEADD(mod(:i, 365) DAY TO DATE '2024-01-01')); "
          "i = i + 1; END END");
}

using Totals = bench::SalesTotals;

// Prepare describes the four columns into the XSQLDA, each sqlvar is then pointed at a local
// buffer, and each fetch fills those buffers in place.
Totals BareLoop(const Server& server)
{
    Attachment a(server);
    isc_stmt_handle stmt = 0;
    isc_dsql_allocate_statement(a.status, &a.db, &stmt);
    Check(a.status);
    std::vector<char> memory(XSQLDA_LENGTH(4));
    auto* out = reinterpret_cast<XSQLDA*>(memory.data());
    out->version = SQLDA_VERSION1;
    out->sqln = 4;
    const QByteArray sql = kQuery.toUtf8();
    isc_dsql_prepare(a.status, &a.tr, &stmt, 0, sql.constData(), SQL_DIALECT_V6, out);
    Check(a.status);
    ISC_LONG id = 0;
    // NAME arrives as a varying string: a two-byte length, then up to 80 bytes, the most a
    // VARCHAR(20) in UTF8 takes at four bytes a character.
    char name[2 + 80];
    double amount = 0;
    ISC_DATE day = 0;
    short nulls[4] = {};
    void* buffers[4] = {&id, name, &amount, &day};
    for (int i = 0; i < 4; ++i) {
        out->sqlvar[i].sqldata = static_cast<char*>(buffers[i]);
        out->sqlvar[i].sqlind = &nulls[i];
    }
    isc_dsql_execute(a.status, &a.tr, &stmt, SQL_DIALECT_V6, nullptr);
    Check(a.status);
    Totals t;
    while (isc_dsql_fetch(a.status, &stmt, SQL_DIALECT_V6, out) == 0) {
        t.ids += id;
        // Decodes the bytes so characters are counted as a QString counts them, matching the
        // driver side's name.AsString().size().
        t.textLength += QString::fromUtf8(name + 2, *reinterpret_cast<short*>(name)).size();
        if (nulls[2] < 0)
            ++t.nulls;
        else
            t.amount += amount;
        if (nulls[3] >= 0)
            ++t.days;
    }
    isc_dsql_free_statement(a.status, &stmt, DSQL_drop);
    return t;
}

// Connects anew each time, as the bare loop attaches anew.
Totals DriverLoop(const Server& server)
{
    TConnectionIB driver;
    driver.DatabaseName = server.database;
    driver.UserName = server.user;
    driver.Password = {server.password, true};
    driver.Connect();
    std::unique_ptr<TQueryDataSet> query = driver.OpenQuery(kQuery, {});
    query->Open();
    TField& id = query->FieldByName("ID");
    TField& name = query->FieldByName("NAME");
    TField& amount = query->FieldByName("AMOUNT");
    TField& day = query->FieldByName("DAY_");
    // Totals are added up exactly as in BareLoop, so main can compare the two with ==.
    Totals t;
    for (; !query->Eof(); query->Next()) {
        t.ids += id.AsInteger();
        t.textLength += name.AsString().size();
        if (amount.IsNull())
            ++t.nulls;
        else
            t.amount += amount.AsFloat();
        if (!day.IsNull())
            ++t.days;
    }
    return t;
}

} // namespace

int main()
{
    if (qEnvironmentVariableIsEmpty("VORNAL_FB_HOST")) {
        std::printf("skipped: no Firebird server (VORNAL_FB_HOST is not set)\n");
        return 0;
    }
    // The string follows host/port:path; host db, port 3050 and path /data/x.fdb give
    // db/3050:/data/x.fdb.
    const Server server{QStringLiteral("%1/%2:%3")
                            .arg(qEnvironmentVariable("VORNAL_FB_HOST"), qEnvironmentVariable("VORNAL_FB_PORT"),
                                 qEnvironmentVariable("VORNAL_FB_DATABASE")),
                        qEnvironmentVariable("VORNAL_FB_USER"), qEnvironmentVariable("VORNAL_FB_PASSWORD")};
    try {
        CreateTable(server);
        Totals bare, ours;
        const bench::AnchorAndOurs first =
            bench::FirstInFreshProcess([&] { BareLoop(server); }, [&] { DriverLoop(server); });
        const bench::AnchorAndOurs best =
            bench::FastestInTurn(3, [&] { bare = BareLoop(server); }, [&] { ours = DriverLoop(server); });
        // Ids run from 0 to 99,999, so their sum is 100,000 × 99,999 / 2 = 4,999,950,000; the cast
        // to long long keeps that product from overflowing int.
        if (!(bare == ours) || bare.ids != (long long)kRows * (kRows - 1) / 2)
            throw std::runtime_error("the two loops read different rows");
        // A temporary attachment drops the table, then commits and detaches at the end of the
        // statement; this is reached only when the check above passes.
        Attachment(server).Run((std::string("DROP TABLE ") + kTable).c_str());
        bench::PrintAgainstBareLoop(kRows, "bare client loop (attach, fetch)", "driver query data set (connect, open, walk)",
                                    first, best);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
