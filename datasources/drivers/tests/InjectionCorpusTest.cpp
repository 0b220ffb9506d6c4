// The injection corpus on the real SQLite file and the real MariaDB server, the
// latter in its default mode and with NO_BACKSLASH_ESCAPES.
#include "ConnectionMySQL.h"
#include "ConnectionSQLite.h"
#include "DriverTestSupport.h"
#include "InjectionCorpus.h"

using namespace vornal;
using namespace vornal::test;

namespace {

TEST(InjectionCorpus, SQLite)
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/corpus.db";
    CreateDatabaseFile(file, "");
    InjectionEngine engine;
    engine.driverClass = TConnectionSQLite::StaticClassName;
    engine.configure = [&](TConnection& c) { static_cast<TConnectionSQLite&>(c).DatabaseName = file; };
    RunInjectionCorpus(engine);
}

class InjectionCorpusMySQL : public ::testing::Test {
protected:
    void SetUp() override { CheckMySqlServer(server); }

    InjectionEngine Engine() const
    {
        InjectionEngine engine;
        engine.driverClass = TConnectionMySQL::StaticClassName;
        engine.configure = [s = *server](TConnection& c) {
            auto& mysql = static_cast<TConnectionMySQL&>(c);
            mysql.Host = s.host;
            mysql.Port = s.port;
            mysql.UserName = s.user;
            mysql.Password.Plain = s.password;
            mysql.Password.Save = true;
            mysql.DatabaseName = s.database;
        };
        // Binary and without trailing-blank padding: equal means the same characters.
        engine.textType = "LONGTEXT CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin";
        return engine;
    }

    std::optional<MySqlServer> server;
};

TEST_F(InjectionCorpusMySQL, DefaultMode)
{
    InjectionEngine engine = Engine();
    engine.prepare = [](TConnection& c) {
        c.ExecSQL("SET SESSION sql_mode = REPLACE(@@sql_mode, 'NO_BACKSLASH_ESCAPES', '')", {});
        EXPECT_EQ(c.GetSQLLiteralText("\\'"), "\\\\''");
    };
    RunInjectionCorpus(engine);
}

TEST_F(InjectionCorpusMySQL, NoBackslashEscapes)
{
    InjectionEngine engine = Engine();
    engine.prepare = [](TConnection& c) {
        c.ExecSQL("SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES')", {});
        EXPECT_EQ(c.GetSQLLiteralText("\\'"), "\\''") << "the session's mode is followed";
    };
    RunInjectionCorpus(engine);
}

} // namespace
