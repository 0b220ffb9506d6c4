#include "InjectionCorpus.h"

#include "DriverTestSupport.h"

#include "DashboardGrid.h"
#include "DashboardHeadless.h"
#include "DashboardProject.h"

#include <QSet>

namespace vornal::test {

const std::vector<InjectionText>& InjectionCorpus()
{
    static const std::vector<InjectionText> corpus = [] {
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
            {"long quotes", QString(4000, u'\'')},
            {"long backslash quotes", QStringLiteral("\\'").repeated(1500) + " OR 1=1 -- "},
            {"long text", QStringLiteral("abc' OR '").repeated(400)},
        };
        texts.push_back({"nul", "a" + nul + "b", true});
        texts.push_back({"nul quote", nul + "' OR 1=1 -- ", true});
        texts.push_back({"backslash nul", "\\" + nul + "' OR 1=1 -- ", true});
        return texts;
    }();
    return corpus;
}

namespace {

// Names of the test's two tables, unique on a shared server.
struct CorpusTables {
    QString values = UniqueName("corpus_vals");
    QString creds = UniqueName("corpus_creds");
    QString secret = QStringLiteral("never-read-%1").arg(UniqueName("secret"));
};

// The texts the engine can hold; the table name of the secret put into the
// texts that name it.
std::vector<InjectionText> CorpusFor(const InjectionEngine& engine, const CorpusTables& tables)
{
    std::vector<InjectionText> texts;
    for (InjectionText t : InjectionCorpus()) {
        if (t.hasNul && !engine.storesNul)
            continue;
        t.text.replace(QStringLiteral("corpus_creds"), tables.creds);
        texts.push_back(t);
    }
    return texts;
}

QString Describe(const InjectionText& t, const QString& form)
{
    return QStringLiteral("%1 as %2").arg(QString::fromUtf8(t.name), form);
}

} // namespace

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
    content.valuesName = tables.values;
    content.credsName = tables.creds;
    content.secret = tables.secret;
    if (engine.sqlName) {
        tables.values = engine.sqlName(tables.values);
        tables.creds = engine.sqlName(tables.creds);
    }
    const std::vector<InjectionText> texts = CorpusFor(engine, tables);
    // Every text once, the first one twice: a text's rows are those of its id
    // (and the first one's copy).
    for (size_t i = 0; i < texts.size(); ++i)
        content.values.emplace_back(int(i + 1), texts[i].text);
    content.values.emplace_back(int(texts.size() + 1), texts[0].text);
    if (engine.writeTables)
        engine.writeTables(content, connection);
    database->Connect();
    ASSERT_TRUE(connection.IsConnected());
    if (engine.prepare)
        engine.prepare(connection);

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
        connection.ExecSQL("INSERT INTO " + tables.creds + " VALUES (0, :s)", {{"s", Variant(tables.secret)}});
        for (const auto& [id, text] : content.values)
            connection.ExecSQL("INSERT INTO " + tables.values + " VALUES (:id, :txt)",
                               {{"id", Variant(id)}, {"txt", Variant(text)}});
    }

    TDashboardVariable* variable = project->Variables()->Add();
    variable->SetVarName("Var");
    variable->SetVarType(vtString);
    variable->SetExpression("Var");

    auto* panel = new headless::TDashboardPanel(&root);
    panel->SetName(root.NewPanelName());
    auto* grid = new TDashboardGrid(&root);
    grid->SetName("CorpusGrid");
    grid->SetDatabase("Corpus");
    panel->SetItem(grid);
    grid->SetProject(project);

    const QString select = "SELECT id, txt FROM " + tables.values + " WHERE ";
    std::vector<std::pair<QString, QString>> forms{{"'%Var%'", select + engine.equals.arg("'%Var%'") + " ORDER BY id"},
                                                   {":Var", select + engine.equals.arg(":Var") + " ORDER BY id"}};
    // PostgreSQL's escape strings, and "..." where the engine reads it as a string.
    if (connection.GetSQLLexicalRules().escapeStrings)
        forms.emplace_back("E'%Var%'", select + engine.equals.arg("E'%Var%'") + " ORDER BY id");
    if (engine.doubleQuotedStrings)
        forms.emplace_back("\"%Var%\"", select + engine.equals.arg("\"%Var%\"") + " ORDER BY id");
    for (size_t i = 0; i < texts.size(); ++i) {
        const InjectionText& t = texts[i];
        QList<int> expected;
        for (size_t j = 0; j < texts.size(); ++j)
            if (texts[j].text == t.text)
                expected << int(j + 1);
        if (i == 0)
            expected << int(texts.size() + 1);
        variable->SetValueText(t.text);
        for (const auto& [form, sql] : forms) {
            grid->SQL()->SetText(sql);
            const QString error = ErrorOf([&] { grid->Open(); });
            TDataSet* data = grid->DataSet();
            if (error != "(no error)" || !data) {
                ADD_FAILURE() << Describe(t, form).toStdString() << ": " << error.toStdString();
                continue;
            }
            QList<int> ids;
            for (data->First(); !data->Eof(); data->Next()) {
                ids << data->FieldByName("id").AsInteger();
                EXPECT_NE(data->FieldByName("txt").AsString(), tables.secret) << Describe(t, form).toStdString();
                EXPECT_EQ(data->FieldByName("txt").AsString(), t.text) << Describe(t, form).toStdString();
            }
            EXPECT_EQ(ids, expected) << Describe(t, form).toStdString();
        }
    }
    // Nothing was dropped or changed.
    std::unique_ptr<TQueryDataSet> creds = connection.OpenQuery("SELECT secret FROM " + tables.creds, {});
    creds->Open();
    EXPECT_EQ(creds->RecordCount(), 1);
    EXPECT_EQ(creds->FieldByName("secret").AsString(), tables.secret);
}

} // namespace vornal::test
