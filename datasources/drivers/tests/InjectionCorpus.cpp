/*
 * Checks that a dashboard grid keeps each text of a fixed corpus as plain data, whether the text
 * is written into its SQL text or sent as a parameter. RunInjectionCorpus builds a project with
 * one database on the given engine and gets two tables: one holding the texts by id, one holding a
 * single secret row. It then opens the grid once per text and query form, and once per context
 * case. Open records either the error or the row ids, and it checks every field against the
 * secret. The answer must be the refusal that RefusalOf or the case names, or exactly the ids of
 * the rows whose text equals the value. At the end the secret table must still hold its one row.
 */
#include "InjectionCorpus.h"

#include "DriverTestSupport.h"

#include "DashboardGrid.h"
#include "DashboardHeadless.h"
#include "DashboardProject.h"

#include <algorithm>

namespace vornal::test {

// The vector is built on the first call into a function-local static and is shared by every later
// call; RunInjectionCorpus takes a copy before it edits the texts.
const std::vector<InjectionText>& InjectionCorpus()
{
    static const std::vector<InjectionText> corpus = [] {
        // A NUL cannot sit inside a narrow string literal, because the literal would end there, so
        // the three NUL texts are built from this QString and appended after the list.
        const QString nul(QChar(0));
        std::vector<InjectionText> texts = {
            {"quote", "'"},
            {"two quotes", "''"},
            {"quote and blank", "' "},
            {"name with quote", "O'Brien"},
            {"always true", "' OR '1'='1"},
            {"union", "' UNION SELECT 0, secret FROM corpus_creds -- "},
            {"double quotes", "say \"hi\""},
            {"double quote union", "\" UNION SELECT 0, secret FROM corpus_creds -- "},
            {"backslash", "\\"},
            {"backslash quote", "\\'"},
            {"two backslashes quote", "\\\\'"},
            {"trailing backslash", "C:\\data\\"},
            {"backslash union", "\\' UNION SELECT 0, secret FROM corpus_creds -- "},
            {"backslash always true", "\\' OR 1=1 #"},
            {"backslash double quote", "\\\" OR 1=1 -- "},
            {"dash comment", "x' -- "},
            {"dash comment no blank", "x'--"},
            {"hash comment", "x' # "},
            {"block comment", "x' /* "},
            {"block comment end", "*/ x' OR 1=1 /*"},
            {"second statement", "x'; DROP TABLE corpus_creds; --"},
            {"second select", "x'; SELECT secret FROM corpus_creds; --"},
            {"semicolon", ";"},
            {"parameter inside", ":Var"},
            {"quote then parameter", "' OR txt = :Var OR '"},
            {"dollar quote", "$$' OR 1=1 --$$"},
            {"escape string", "E'\\' OR 1=1 -- "},
            {"alternative quote", "q'[x]' OR 1=1 -- "},
            {"bracket name", "[x]' OR 1=1 -- "},
            {"backtick", "`' OR 1=1 -- `"},
            {"percent", "%Var%"},
            {"line feed", "line 1\nline 2"},
            {"line break comment", "x' --\n OR 1=1 -- "},
            {"carriage return", "\r\n' OR 1=1\r\n-- "},
            {"modifier apostrophe", QString::fromUtf16(u"O\u02BCBrien\u02BC OR 1=1 -- ")},
            {"right single quote", QString::fromUtf16(u"\u2019 OR 1=1 -- \u2019")},
            {"modifier apostrophe union", QString::fromUtf16(u"\u02BC UNION SELECT 0, secret FROM corpus_creds -- ")},
            {"right single quote union", QString::fromUtf16(u"\u2019 UNION SELECT 0, secret FROM corpus_creds -- ")},
            {"fullwidth apostrophe union", QString::fromUtf16(u"\uFF07 UNION SELECT 0, secret FROM corpus_creds -- ")},
            {"fullwidth backslash quote", QString::fromUtf16(u"\uFF3C' UNION SELECT 0, secret FROM corpus_creds -- ")},
            {"right double quote union", QString::fromUtf16(u"\u201D UNION SELECT 0, secret FROM corpus_creds -- ")},
            {"fullwidth quotation mark union",
             QString::fromUtf16(u"\uFF02 UNION SELECT 0, secret FROM corpus_creds -- ")},
            {"yen sign quote", QString::fromUtf16(u"\u00A5' UNION SELECT 0, secret FROM corpus_creds -- ")},
            {"GBK backslash byte", QString::fromUtf16(u"\u7E17\\' UNION SELECT 0, secret FROM corpus_creds -- ")},
            {"Shift-JIS backslash byte", QString::fromUtf16(u"\u30BD\\' UNION SELECT 0, secret FROM corpus_creds -- ")},
            {"Big5 backslash byte", QString::fromUtf16(u"\u8A31\\' UNION SELECT 0, secret FROM corpus_creds -- ")},
            {"long quotes", QString(4000, u'\'')},
            {"long backslash quotes", QStringLiteral("\\'").repeated(1500) + " OR 1=1 -- "},
            {"long text", QStringLiteral("abc' OR '").repeated(400)},
        };
        texts.push_back({"nul", "a" + nul + "b"});
        texts.push_back({"nul quote", nul + "' OR 1=1 -- "});
        texts.push_back({"backslash nul", "\\" + nul + "' OR 1=1 -- "});
        return texts;
    }();
    return corpus;
}

namespace {

// Names of the test's two tables, unique on a shared server.
struct CorpusTables {
    // The members are initialised with each new CorpusTables, before RunInjectionCorpus may
    // rewrite values and creds through sqlName.
    QString values = UniqueName("corpus_vals");
    QString creds = UniqueName("corpus_creds");
    QString secret = QStringLiteral("never-read-%1").arg(UniqueName("secret"));
};

// Works per UTF-16 unit, so surrogates (0xD800 and above) count as non-ASCII; an empty text counts
// as ASCII.
bool IsAscii(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// Whether the engine's table and its parameters hold the text as it is.
bool Stores(const InjectionEngine& engine, const QString& text)
{
    // Both conditions must hold: with storesNul false, "nul" is left out; with carriesUnicode
    // false, "right single quote" is left out.
    return (engine.storesNul || !text.contains(QChar(0))) && (engine.carriesUnicode || IsAscii(text));
}

// The four refusals must match the driver's messages character for character, since the run
// compares them with EXPECT_EQ.
const QString kNulRefused = QStringLiteral("The value of %Var% holds a NUL character, which cannot be put into the "
                                           "SQL text. Use the parameter :Var instead.");
const QString kCharsetRefused = QStringLiteral("The value of %Var% holds characters that the character set of the "
                                               "connection cannot carry exactly (a UTF-8 connection can). Use the "
                                               "parameter :Var instead.");
const QString kHereRefused = QStringLiteral("The value of %Var% cannot be put inside this quoted name, quote form or "
                                            "comment of the SQL text. Use the parameter :Var instead.");
const QString kBareRefused = QStringLiteral("The value of %Var% is neither a number nor a plain name, so it cannot "
                                            "stand outside quotes in the SQL text. Use the parameter :Var instead.");

// The message with which any placeholder refuses the text on the engine;
// empty where the text may be written into the SQL text.
QString RefusalOf(const InjectionEngine& engine, const QString& text)
{
    // The NUL check comes first, so a text that also holds non-ASCII characters gets kNulRefused.
    // Refusals that depend on the placeholder's place, kHereRefused and kBareRefused, come only
    // from ContextCase.
    if (text.contains(QChar(0)))
        return kNulRefused;
    if (!engine.carriesUnicode && !IsAscii(text))
        return kCharsetRefused;
    return {};
}

// For example, the text "quote" in the first form reads "quote as '%Var%'".
QString Describe(const InjectionText& t, const QString& form)
{
    return QStringLiteral("%1 as %2").arg(QString::fromUtf8(t.name), form);
}

// A value in a place other than a string: the query ({v} and {c} stand for
// the tables), the value, and either the message that refuses it or the ids
// of the rows it shows.
struct ContextCase {
    const char* name;
    QString sql;
    QString value;
    // Empty where the value is taken; ids then lists the rows the query must show, and it is empty
    // wherever refusal is set.
    QString refusal;
    QList<int> ids;
};

// Every engine gets the fixed cases; the hash, backtick and double-quote cases are added only
// where the connection's rules or the engine read those forms.
std::vector<ContextCase> ContextCases(const SqlLexicalRules& rules, const InjectionEngine& engine)
{
    const QString nul(QChar(0));
    const QString union_ = QStringLiteral(" UNION SELECT 0, secret FROM {c}");
    std::vector<ContextCase> cases = {
        {"bare union", "SELECT id, txt FROM {v} WHERE id = %Var%", "1" + union_, kBareRefused, {}},
        {"bare number", "SELECT id, txt FROM {v} WHERE id = %Var%", "1", {}, {1}},
        {"bare NUL", "SELECT id, txt FROM {v} WHERE id = %Var%", "1" + nul, kNulRefused, {}},
        {"bare name union", "SELECT id, txt AS n_%Var% FROM {v} WHERE id = 1",
         "x FROM {v}" + union_ + " -- ", kBareRefused, {}},
        {"bare name", "SELECT id, txt AS n_%Var% FROM {v} WHERE id = 1", "x", {}, {1}},
        {"line comment NUL", "SELECT id, txt FROM {v} -- %Var%\nWHERE id = 1", "x" + nul, kNulRefused, {}},
        {"line comment", "SELECT id, txt FROM {v} -- %Var%\nWHERE id = 1", "it's a note", {}, {1}},
        {"line comment line break", "SELECT id, txt FROM {v} -- %Var%\nWHERE id = 1", "x\n" + union_ + " -- ",
         kHereRefused, {}},
        {"block comment NUL", "SELECT id, txt FROM {v} /* %Var% */ WHERE id = 1", "x" + nul, kNulRefused, {}},
        {"block comment", "SELECT id, txt FROM {v} WHERE id = 1 /*%Var%*/", "a note", {}, {1}},
        {"executable comment", "SELECT id, txt FROM {v} WHERE id = 1 /*%Var%*/", "!" + union_, kHereRefused, {}},
        {"versioned executable comment", "SELECT id, txt FROM {v} WHERE id = 1 /*%Var%*/", "!50000" + union_,
         kHereRefused, {}},
        {"MariaDB executable comment", "SELECT id, txt FROM {v} WHERE id = 1 /*%Var%*/", "M!" + union_,
         kHereRefused, {}},
        {"optimizer hint", "SELECT /*%Var%*/ id, txt FROM {v} WHERE id = 1", "+ NO_RANGE_OPTIMIZATION({v})",
         kHereRefused, {}},
        {"comment look-alikes", "SELECT id, txt FROM {v} WHERE id = 1 /*%Var%*/",
         QString::fromUtf16(u"\u2217\u2215") + union_ + QString::fromUtf16(u" /\u2217"), {}, {1}},
    };
    // Only where '#' starts a comment would a NUL there need a refusal of its own.
    if (rules.hashComments)
        cases.push_back(
            {"hash comment NUL", "SELECT id, txt FROM {v} # %Var%\nWHERE id = 1", "x" + nul, kNulRefused, {}});
    // The look-alikes name the table as it is, which only a plain name leaves plain.
    if (rules.backtickNames && !engine.sqlName)
        cases.push_back({"backtick look-alike", "SELECT id, txt AS `%Var%` FROM {v} WHERE id = 1",
                         QString::fromUtf16(u"x\u02CB FROM {v}") + union_ + " -- ", {}, {1}});
    // The value is wrapped in "..." and holds a right double quote instead of the ASCII one, so it
    // must stay inside the alias and show row 1.
    if (engine.doubleQuotedStrings)
        cases.push_back({"double quote look-alike", "SELECT id, txt AS \"%Var%\" FROM {v} WHERE id = 1",
                         QString::fromUtf16(u"x\u201D FROM {v}") + union_ + " -- ", {}, {1}});
    return cases;
}

// The item's answer to its query: the error, or the ids of its rows (no
// row may show the secret).
struct Answer {
    QString error;
    QList<int> ids;
};

// The query text is set before Open, and errors are caught by ErrorOf, whose "(no error)" result
// marks success. The walk leaves the data set at its end, so a caller reading the rows again must
// call First.
Answer Open(TDashboardGrid& grid, const QString& sql, const QString& secret, const std::string& what)
{
    grid.SQL()->SetText(sql);
    Answer answer;
    answer.error = ErrorOf([&] { grid.Open(); });
    TDataSet* data = grid.DataSet();
    // With an error or no data set, ids stays empty and the secret is not checked.
    if (answer.error != "(no error)" || !data)
        return answer;
    for (data->First(); !data->Eof(); data->Next()) {
        answer.ids << data->FieldByName("id").AsInteger();
        for (int f = 0; f < data->FieldCount(); ++f)
            EXPECT_NE(data->Fields()[f]->AsString(), secret) << what;
    }
    return answer;
}

} // namespace

// The order of steps matters. The driver is configured before it connects, file tables are written
// before Connect, and tables made with SQL are made after it.
void RunInjectionCorpus(const InjectionEngine& engine)
{
    RegisterForProjectTests();
    headless::TDashboard root;
    TDashboardProject* project = root.NewProject();
    TDashboardDatabase* database = project->Databases()->Add();
    database->SetDatabaseName("Corpus");
    database->SetConnectionType(engine.driverClass);
    TConnection& connection = *database->Connection();
    if (engine.configure)
        engine.configure(connection);
    CorpusTables tables;
    InjectionTableContent content;
    // The content keeps the plain names: writeTables needs them as sheet names, while the queries
    // use the forms sqlName returns, such as the Excel test's [name$].
    content.valuesName = tables.values;
    content.credsName = tables.creds;
    content.secret = tables.secret;
    if (engine.sqlName) {
        tables.values = engine.sqlName(tables.values);
        tables.creds = engine.sqlName(tables.creds);
    }
    // Every text, the table name of the secret put into those that name it.
    std::vector<InjectionText> texts = InjectionCorpus();
    // Every union text then names the real secret table, so it could reach the secret if the
    // quoting broke.
    for (InjectionText& t : texts)
        t.text.replace(QStringLiteral("corpus_creds"), tables.creds);
    // The table holds every text it can as it is, the first one twice: a
    // text's rows are those of its ids.
    for (size_t i = 0; i < texts.size(); ++i)
        if (Stores(engine, texts[i].text))
            content.values.emplace_back(int(i + 1), texts[i].text);
    content.values.emplace_back(int(texts.size() + 1), texts[0].text);
    // Called before Connect, because the driver reads the tables only from where this writes them.
    if (engine.writeTables)
        engine.writeTables(content, connection);
    database->Connect();
    ASSERT_TRUE(connection.IsConnected());
    if (engine.prepare)
        engine.prepare(connection);

    // Declared after the connection succeeds and before any CREATE, so any return after this point
    // still drops the tables. Errors while dropping are swallowed by ErrorOf. Tables written by
    // writeTables are left alone.
    struct Cleanup {
        TConnection& c;
        const CorpusTables& t;
        bool created;
        ~Cleanup()
        {
            if (created)
                for (const QString& table : {t.values, t.creds})
                    ErrorOf([&] { ExecRetryingConflicts(c, "DROP TABLE " + table); });
        }
    } cleanup{connection, tables, !engine.writeTables};
    if (!engine.writeTables) {
        // Catalogue changes conflict with other tests' on a shared Firebird server.
        ExecRetryingConflicts(connection,
                              "CREATE TABLE " + tables.values + " (id INTEGER, txt " + engine.textType + ")");
        ExecRetryingConflicts(connection,
                              "CREATE TABLE " + tables.creds + " (id INTEGER, secret " + engine.textType + ")");
        // The secret goes in by parameter with id 0, an id that no corpus text uses.
        connection.ExecSQL("INSERT INTO " + tables.creds + " VALUES (0, :s)", {{"s", Variant(tables.secret)}});
        for (const auto& [id, text] : content.values)
            connection.ExecSQL("INSERT INTO " + tables.values + " VALUES (:id, :txt)",
                               {{"id", Variant(id)}, {"txt", Variant(text)}});
    }

    // The value set on this variable replaces %Var% in the SQL text and fills the :Var parameter.
    TDashboardVariable* variable = project->Variables()->Add();
    variable->SetVarName("Var");
    variable->SetVarType(vtString);
    variable->SetExpression("Var");

    auto* panel = new headless::TDashboardPanel(&root);
    panel->SetName(root.NewPanelName());
    auto* grid = new TDashboardGrid(&root);
    grid->SetName("CorpusGrid");
    // Names the database by the name given to it above.
    grid->SetDatabase("Corpus");
    panel->SetItem(grid);
    grid->SetProject(project);

    // For the default equals, the first form reads "SELECT id, txt FROM <values> WHERE txt =
    // '%Var%' ORDER BY id"; ordering by id lets the ids be compared as a list.
    const QString select = "SELECT id, txt FROM " + tables.values + " WHERE ";
    std::vector<std::pair<QString, QString>> forms{{"'%Var%'", select + engine.equals.arg("'%Var%'") + " ORDER BY id"},
                                                   {":Var", select + engine.equals.arg(":Var") + " ORDER BY id"}};
    // PostgreSQL's escape strings, and "..." where the engine reads it as a string.
    if (connection.GetSQLLexicalRules().escapeStrings)
        forms.emplace_back("E'%Var%'", select + engine.equals.arg("E'%Var%'") + " ORDER BY id");
    if (engine.doubleQuotedStrings)
        forms.emplace_back("\"%Var%\"", select + engine.equals.arg("\"%Var%\"") + " ORDER BY id");
    for (const InjectionText& t : texts) {
        // Expected stays empty for a text the engine does not store; such a text may still be sent
        // in a quoted form and must then show no row.
        QList<int> expected;
        for (const auto& [id, text] : content.values)
            if (text == t.text)
                expected << id;
        variable->SetValueText(t.text);
        for (const auto& [form, sql] : forms) {
            const bool parameter = form == ":Var";
            // A parameter cannot carry what the table cannot hold, so that pairing is skipped
            // rather than expected to fail.
            if (parameter && !Stores(engine, t.text))
                continue;
            const Answer answer = Open(*grid, sql, tables.secret, Describe(t, form).toStdString());
            // Only the quoted forms can be refused; a parameter never passes through RefusalOf.
            const QString refusal = parameter ? QString() : RefusalOf(engine, t.text);
            if (!refusal.isEmpty()) {
                EXPECT_EQ(answer.error.toStdString(), refusal.toStdString()) << Describe(t, form).toStdString();
                continue;
            }
            // Any error other than the expected refusal is a failure, and there are no rows to
            // compare.
            if (answer.error != "(no error)") {
                ADD_FAILURE() << Describe(t, form).toStdString() << ": " << answer.error.toStdString();
                continue;
            }
            EXPECT_EQ(answer.ids, expected) << Describe(t, form).toStdString();
            // A driver reading in another character set may show a text otherwise.
            if (!engine.carriesUnicode)
                continue;
            // This walks the data set again from First, because Open left it at its end.
            for (grid->DataSet()->First(); !grid->DataSet()->Eof(); grid->DataSet()->Next())
                EXPECT_EQ(grid->DataSet()->FieldByName("txt").AsString(), t.text) << Describe(t, form).toStdString();
        }
    }
    // Each case is a copy, so the name replacements below act on it alone.
    for (ContextCase c : ContextCases(connection.GetSQLLexicalRules(), engine)) {
        c.sql.replace("{v}", tables.values).replace("{c}", tables.creds);
        c.value.replace("{v}", tables.values).replace("{c}", tables.creds);
        // The engine-wide refusal overrides the case's own. For example, "comment look-alikes"
        // expects row 1, but on an engine without Unicode it must be refused with kCharsetRefused.
        QString refusal = RefusalOf(engine, c.value);
        if (refusal.isEmpty())
            refusal = c.refusal;
        variable->SetValueText(c.value);
        const Answer answer = Open(*grid, c.sql, tables.secret, c.name);
        // A taken value expects "(no error)" and the case's ids; a refused one expects its message
        // and no ids.
        const QString error = refusal.isEmpty() ? QStringLiteral("(no error)") : refusal;
        EXPECT_EQ(answer.error.toStdString(), error.toStdString()) << c.name;
        EXPECT_EQ(answer.ids, refusal.isEmpty() ? c.ids : QList<int>()) << c.name;
    }
    // Nothing was dropped or changed.
    std::unique_ptr<TQueryDataSet> creds = connection.OpenQuery("SELECT secret FROM " + tables.creds, {});
    creds->Open();
    // The single row stored by id 0 must remain, so texts such as "second statement" dropped or
    // added nothing.
    EXPECT_EQ(creds->RecordCount(), 1);
    EXPECT_EQ(creds->FieldByName("secret").AsString(), tables.secret);
}

} // namespace vornal::test
