#pragma once
// The injection corpus every SQL driver's tests run: each text is put into a
// string variable that an item's query uses as '%Var%' and as :Var (and as
// E'%Var%' and "%Var%" where the engine reads those as strings), and the
// item must show exactly the rows whose text equals it, never a row of the
// table holding a secret; a text that cannot be written into the SQL text (a
// NUL, or characters beyond ASCII where the connection's character set is
// not Unicode) is refused with its message. Then values stand in comments,
// quoted names and outside quotes, where each is taken or refused as a case
// table says. A driver's test connects its engine and calls
// RunInjectionCorpus once per mode the engine can read texts in.
#include "VornalDatabaseConnection.h"

#include <functional>
#include <vector>

namespace vornal::test {

struct InjectionText {
    const char* name;
    QString text;
};

// Quotes of every kind, backslashes before quotes, comment starts, a second
// statement, NUL, line breaks, look-alikes of quotes and backslashes (which a
// driver converting into a narrower character set may turn into them, and
// characters whose second byte in GBK, Shift-JIS or Big5 is a backslash),
// very long texts.
const std::vector<InjectionText>& InjectionCorpus();

// The two tables of a run: their names, the texts by id, and the secret
// that no text may reach.
struct InjectionTableContent {
    QString valuesName;
    QString credsName;
    std::vector<std::pair<int, QString>> values;
    QString secret;
};

struct InjectionEngine {
    // Class name of the driver, as a project file names it.
    QString driverClass;
    // Sets the driver's settings before it connects.
    std::function<void(TConnection&)> configure;
    // Runs on the connected driver before the corpus (a session mode, say).
    std::function<void(TConnection&)> prepare;
    // Column type holding the texts exactly, the longest included.
    QString textType = QStringLiteral("TEXT");
    // The condition of the rows whose txt equals the value %1, exactly: case
    // and trailing blanks count.
    QString equals = QStringLiteral("txt = %1");
    // True where the engine reads "..." as a string (MySQL's default mode):
    // the corpus also runs as "%Var%".
    bool doubleQuotedStrings = false;
    // False for an engine whose texts cannot hold a NUL: those texts are left
    // out of the table and of the :Var form.
    bool storesNul = true;
    // False where the connection's character set is not Unicode: the texts
    // beyond ASCII are left out of the table and of the :Var form, and
    // refused in the SQL text.
    bool carriesUnicode = true;
    // For an engine that cannot create tables with SQL (a file driver):
    // writes the tables where the driver will read them, before it connects.
    // Unset, the run creates them with SQL and drops them afterwards.
    std::function<void(const InjectionTableContent&, TConnection&)> writeTables;
    // A table's name as SQL writes it (as it is, unless set).
    std::function<QString(const QString&)> sqlName;
};

// Runs the corpus through a new project whose one database uses the engine;
// every wrong answer is a test failure naming the text and the form.
void RunInjectionCorpus(const InjectionEngine& engine);

} // namespace vornal::test
