// Comparing two drivers' settings: what the database dialog uses to tell
// whether a connected driver must connect again.
#include "ConnectionSettings.h"
#include "FakeConnection.h"
#include "dsSimpleEncode.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vornal;
using namespace vornal::test;

namespace {

// Gives a driver one full set of values, so each case starts equal to the reference and differs
// only in what it changes.
void Configure(TConnectionFake& driver)
{
    driver.Host = QStringLiteral("db.example");
    driver.Port = 3307;
    driver.UserName = QStringLiteral("ann");
    // The password is a pair of plain text and save flag, and both take part in the comparison.
    driver.Password = {QStringLiteral("s3cret"), true};
    driver.DatabaseName = QStringLiteral("sales");
    driver.SQL()->SetText(QStringLiteral("select 1"));
}

TEST(ConnectionSettings, EqualOnlyWhenEveryPublishedValueIsEqual)
{
    struct Case {
        const char* change;
        std::function<void(TConnectionFake&)> apply;
        bool same;
    };
    // User names compare with case, so "Ann" differs from "ann". A password compares by its plain
    // text, not by any enciphered form.
    const Case cases[] = {
        {"nothing", [](TConnectionFake&) {}, true},
        {"the same password typed again", [](TConnectionFake& d) { d.Password.Plain = QStringLiteral("s3cret"); }, true},
        {"another password", [](TConnectionFake& d) { d.Password.Plain = QStringLiteral("s3creT"); }, false},
        {"password no longer saved", [](TConnectionFake& d) { d.Password.Save = false; }, false},
        {"no password", [](TConnectionFake& d) { d.Password.Plain.clear(); }, false},
        {"host", [](TConnectionFake& d) { d.Host = QStringLiteral("db2.example"); }, false},
        {"port", [](TConnectionFake& d) { d.Port = 3306; }, false},
        {"user in other letters", [](TConnectionFake& d) { d.UserName = QStringLiteral("Ann"); }, false},
        {"statement list", [](TConnectionFake& d) { d.SQL()->SetText(QStringLiteral("select 2")); }, false},
        {"a flag", [](TConnectionFake& d) { d.SetDescribes(false); }, false},
        // Enciphered forms are compared by their plain texts, nothing else is.
        {"host given in enciphered form", [](TConnectionFake& d) { d.Host = EncryptString(QStringLiteral("db.example")); },
         false},
    };
    ResetFakeTables();
    TConnectionFake reference;
    Configure(reference);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        TConnectionFake other;
        Configure(other);
        c.apply(other);
        // Checked both ways round, so the comparison must give the same answer whichever driver
        // comes first.
        EXPECT_EQ(SameConnectionSettings(reference, other), c.same);
        EXPECT_EQ(SameConnectionSettings(other, reference), c.same);
    }
}

TEST(ConnectionSettings, DriversOfOtherClassesDiffer)
{
    ResetFakeTables();
    TConnectionFake fake;
    TStringList lines;
    // A string list is no driver, so the answer is false without comparing any values.
    EXPECT_FALSE(SameConnectionSettings(fake, lines));
}

} // namespace
