// A database server that goes away and comes back: the panel says so at the
// next refresh, and the refresh after it shows rows again on the same page; a
// page opened while the server was down gets its rows once it is back.
#include "TownsDashboard.h"

#include "ConnectionIB.h"
#include "ConnectionMySQL.h"
#include "ConnectionPostgre.h"
#include "OwnServer.h"
#include "TestPaths.h"
#include "WebDashboardGrid.h"

using namespace vornal;
using namespace vornal::web;
using namespace vornal::web::test;

namespace {

struct ServerKind {
    const char* name; // of scripts/test-server
    // A driver with the server's settings.
    std::unique_ptr<TConnection> (*driver)(const TOwnServer&);
};

template <class Driver, class Server>
std::unique_ptr<TConnection> DriverOf(const TOwnServer& server)
{
    auto driver = std::make_unique<Driver>();
    UseServer(*driver, server.Settings<Server>());
    return driver;
}

class Reconnect : public FramePage, public ::testing::WithParamInterface<ServerKind> {
protected:
    Reconnect() : server_(QStringLiteral(VORNAL_SOURCE_DIR "/scripts/test-server"), QString::fromLatin1(GetParam().name))
    {
    }

    void SetUp() override
    {
        server_.Start();
        if (IsSkipped() || HasFatalFailure())
            return;
        driver_ = GetParam().driver(server_);
        driver_->Connect();
        CreateTowns(*driver_);
        driver_->Disconnect();
    }

    QStringList towns() const
    {
        QStringList names;
        for (const GridRow& row : frame<TGridFrame>(1)->DataGrid()->rows())
            names << row.cells.value(0).trimmed();
        return names;
    }
    QString refresh(const QString& town) { return refreshFilter(0, QStringLiteral("EditTown"), town); }
    QString shownError() const
    {
        const Label* label = panel(1)->ErrorLabel();
        return label->isVisible() ? label->text() : QString();
    }

    TOwnServer server_;
    std::unique_ptr<TConnection> driver_;
};

TEST_P(Reconnect, ARefreshAfterTheServerCameBackShowsRowsOnTheSamePage)
{
    load(TownsDashboard(*driver_));
    EXPECT_EQ(shownError(), QString());
    EXPECT_EQ(towns(), QStringList({"Bergen"}));

    server_.Stop();
    const QString message = refresh(QStringLiteral("Bergen"));
    EXPECT_FALSE(shownError().isEmpty());
    EXPECT_TRUE(message.endsWith(shownError())) << message.toStdString();
    EXPECT_TRUE(towns().isEmpty());

    server_.Restart();
    // The same value again: the failed refresh is tried again.
    EXPECT_EQ(refresh(QStringLiteral("Bergen")), QString());
    EXPECT_EQ(shownError(), QString());
    EXPECT_EQ(towns(), QStringList({"Oslo"}));
}

TEST_P(Reconnect, APageOpenedWhileTheServerWasDownConnectsAtTheNextRefresh)
{
    server_.Stop();
    load(TownsDashboard(*driver_));
    EXPECT_FALSE(shownError().isEmpty());
    EXPECT_TRUE(towns().isEmpty());
    EXPECT_FALSE(refresh(QStringLiteral("Bergen")).isEmpty()) << "still down";

    server_.Restart();
    EXPECT_EQ(refresh(QStringLiteral("Bergen")), QString());
    EXPECT_EQ(shownError(), QString());
    EXPECT_EQ(towns(), QStringList({"Oslo"}));
}

INSTANTIATE_TEST_SUITE_P(Servers, Reconnect,
                         ::testing::Values(ServerKind{"mariadb", DriverOf<TConnectionMySQL, MySqlServer>},
                                           ServerKind{"postgres", DriverOf<TConnectionPostgre, PgServer>},
                                           ServerKind{"firebird", DriverOf<TConnectionIB, FirebirdServer>}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
