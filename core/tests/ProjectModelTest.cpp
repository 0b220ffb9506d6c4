/*
 * Exercises the dashboard project model through the ModelTest fixture: server settings read from a
 * shared settings file, %DashboardsFolder% macro expansion, case-insensitive lookups, connection
 * drivers created by class name, variable defaults, value texts, result expressions and the
 * substitution of %Name% placeholders into SQL text. Each test builds its databases and variables
 * on the fixture's project and reads results back through the model's own methods. Errors are
 * checked through ErrorOf, which gives the thrown message or "(no error)". Table-driven loops that
 * reuse one variable name clear the project's variables after each case, so the next AddVariable
 * starts from an empty list.
 */
#include "DashboardInterfaces.h"
#include "DashboardQueryText.h"
#include "ErrorOf.h"
#include "FakeConnection.h"
#include "DashboardServerSettings.h"
#include "DateTime.h"
#include "Format.h"
#include "IniFile.h"
#include "ModelTestSupport.h"

using namespace vornal;

namespace {

// Adds nothing to ModelTest; it only gives these tests their own suite name for TEST_F.
class ProjectModelTest : public ModelTest {};

TEST_F(ProjectModelTest, ServerSettingsComeFromTheSharedFileWithTheirDefaults)
{
    // Fallback folder when the settings give none; it is built from the fixture's folder root, so
    // it stays inside the test's own folders.
    const QString documentsDefault = folders.Path() + "documents/VornalDashboard/Samples/";
    // Each case pairs the folder and port written to the file with what the getters must return: a
    // missing trailing slash is added (/srv/dash becomes /srv/dash/), and an empty port falls back
    // to 8080.
    struct Case {
        QString folder, port, expectedFolder;
        int expectedPort;
    } cases[] = {
        {"/srv/dash", "9090", "/srv/dash/", 9090},
        {"/srv/dash/", "", "/srv/dash/", 8080},
        {"", "", documentsDefault, 8080}, // an empty folder counts as missing
    };
    for (const Case& c : cases) {
        // Each case starts with no settings file, so the expectations depend only on what this
        // case writes.
        QFile::remove(GetServerSettingsFileName());
        folders.WriteSettings(c.folder, c.port);
        EXPECT_EQ(GetServerFolder(), c.expectedFolder) << c.folder.toStdString();
        EXPECT_EQ(GetServerPort(), c.expectedPort) << c.port.toStdString();
    }
    // With no settings file at all, both getters fall back to the same defaults as empty entries.
    QFile::remove(GetServerSettingsFileName());
    EXPECT_EQ(GetServerFolder(), documentsDefault);
    EXPECT_EQ(GetServerPort(), 8080);
}

TEST_F(ProjectModelTest, MacroExpansionReplacesOnlyTheExactCase)
{
    const QString server = folders.Path() + "server/";
    // The server folder already ends in a slash, so the file name follows it directly; the next
    // check shows that every occurrence is replaced, not just the first.
    EXPECT_EQ(project.ExpandMacros("%DashboardsFolder%cube.cub"), server + "cube.cub");
    EXPECT_EQ(project.ExpandMacros("%DashboardsFolder%a;%DashboardsFolder%b"), server + "a;" + server + "b");
    // Matching is case-exact, so a lowercase macro survives as typed; a lone percent sign with no
    // macro name after it is also left alone.
    EXPECT_EQ(project.ExpandMacros("%dashboardsfolder%cube.cub"), "%dashboardsfolder%cube.cub");
    EXPECT_EQ(project.ExpandMacros("/data/100%/x"), "/data/100%/x");

    // A connection expands its settings through the project when it connects.
    TDashboardDatabase* database = AddSales(project);
    // The fake connection records the file name it received after expansion, and that name must
    // resolve into the server folder.
    database->Connect();
    EXPECT_TRUE(database->Connection()->IsConnected());
    EXPECT_EQ(Fake(database)->ExpandedFileName, server + "sales.db");
}

TEST_F(ProjectModelTest, LookupsIgnoreCaseAndNameWhatIsMissing)
{
    AddSales(project, "Sales");
    AddVariable("Year", vtInteger);
    // A lookup matches regardless of case but returns the stored spelling; a name that is not
    // there raises an error naming it rather than returning null.
    EXPECT_EQ(project.Databases()->DatabaseByName("SALES")->DatabaseName(), "Sales");
    EXPECT_EQ(project.Variables()->VariableByName("year")->VarName(), "Year");
    EXPECT_EQ(ErrorOf([&] { project.Databases()->DatabaseByName("Stock"); }), "Can't find database \"Stock\".");
    EXPECT_EQ(ErrorOf([&] { project.Variables()->VariableByName("Month"); }), "Variable Month doesn't exist.");
}

TEST_F(ProjectModelTest, ConnectionTypeCreatesTheDriverOrLeavesNoneForAnUnknownClass)
{
    TDashboardDatabase* database = AddSales(project);
    TConnection* first = database->Connection();
    ASSERT_NE(first, nullptr);
    // Setting the same type name again keeps the existing driver object; the pointer comparison
    // checks that no new one was built.
    database->SetConnectionType("TConnectionFake");
    EXPECT_EQ(database->Connection(), first); // the same name keeps the driver

    // An unknown class raises EClassNotFound, yet the name is still recorded and the old driver
    // dropped, so the database has no connection and Connect reports the missing class.
    EXPECT_THROW(database->SetConnectionType("TConnectionNope"), EClassNotFound);
    EXPECT_EQ(database->Connection(), nullptr);
    EXPECT_EQ(database->ConnectionType(), "TConnectionNope");
    EXPECT_EQ(ErrorOf([&] { database->Connect(); }), "Class TConnectionNope not found");
}

TEST_F(ProjectModelTest, DefaultsFollowTheTypeUnlessAnExpressionOrValueIsGiven)
{
    TDashboardVariable* text = AddVariable("Name", vtString);
    TDashboardVariable* number = AddVariable("Count", vtInteger);
    TDashboardVariable* date = AddVariable("Day", vtDate);
    TDashboardVariable* sum = AddVariable("Sum", vtInteger, "1 + 2");
    TDashboardVariable* given = AddVariable("Given", vtFloat);
    // An explicit default value takes precedence over the type's built-in default.
    given->SetDefaultValue(Variant(2.5));

    // With neither expression nor default value, each type has its own empty value: an empty
    // string, 0, and for dates whatever Date() returns, shown as dd.mm.yyyy.
    EXPECT_EQ(text->GetValue(), Variant(QString()));
    EXPECT_EQ(number->GetValue(), Variant(0));
    EXPECT_EQ(date->GetValue(), Variant::fromDateTime(Date()));
    EXPECT_EQ(date->GetValueText(), FormatDateTime("dd.mm.yyyy", Date()));
    // The default expression "1 + 2" is evaluated when the value is read, giving 3.
    EXPECT_EQ(sum->GetValue(), Variant(3));
    EXPECT_EQ(given->GetValue(), Variant(2.5));
    // GetValue computes the default without storing it, so CurrentValue stays null until a value
    // is set.
    EXPECT_TRUE(sum->CurrentValue().isNull());
}

TEST_F(ProjectModelTest, ValueTextsReadWhatTheyWrite)
{
    // Each case gives the text typed, the value it must parse to and the text shown afterwards.
    struct Case {
        TVariableType type;
        QString text;
        Variant value;
        QString shown;
    } cases[] = {
        {vtString, "it's", Variant("it's"), "it's"},
        {vtInteger, "2024", Variant(2024), "2024"},
        {vtFloat, "2.5", Variant(2.5), "2.5"},
        {vtDate, "31.01.2024", Variant::fromDateTime(EncodeDate(2024, 1, 31)), "31.01.2024"},
        {vtTime, "13:45", Variant::fromDateTime(EncodeTime(13, 45, 0, 0)), "13:45"},
        // a date-time text gives a time variable its time
        {vtTime, "31.01.2024 08:15", Variant::fromDateTime(EncodeTime(8, 15, 0, 0)), "08:15"},
        // seconds are kept and shown
        {vtTime, "08:15:30", Variant::fromDateTime(EncodeTime(8, 15, 30, 0)), "08:15:30"},
    };
    for (const Case& c : cases) {
        // Every case reuses the name V; the Clear at the end of the loop removes the variable, so
        // a lookup by name cannot find an older one.
        TDashboardVariable* variable = AddVariable("V", c.type);
        variable->SetValueText(c.text);
        EXPECT_EQ(variable->GetValue(), c.value) << c.text.toStdString();
        EXPECT_EQ(variable->GetValueText(), c.shown) << c.text.toStdString();
        // Only for times: the result text must equal the shown text, so no date part of the zero
        // day appears.
        if (c.type == vtTime) {
            EXPECT_EQ(variable->GetResultText(), c.shown) << "a time is shown without the day zero";
        }
        // Setting the text it shows changes nothing and logs nothing.
        log.Clear();
        variable->SetValueText(c.shown);
        EXPECT_TRUE(log.IsEmpty()) << c.text.toStdString();
        project.Variables()->Clear();
    }
}

TEST_F(ProjectModelTest, SetValueTextLogsEachChangeAndRaisesForTextThatDoesNotParse)
{
    TDashboardVariable* year = AddVariable("Year", vtInteger);
    year->SetValueText("2023");
    year->SetValueText("2024");
    // Each change is logged as "<name> change from <old> to <new>" ending in CRLF; the first entry
    // has an empty old value because nothing was set before.
    EXPECT_EQ(log.ToStringList(),
              QStringList({"Year change from  to 2023\r\n", "Year change from 2023 to 2024\r\n"}));

    // A text that does not parse throws EConvertError after its log line is written, so the count
    // reaches 3 while the stored value stays 2024.
    EXPECT_THROW(year->SetValueText("next"), EConvertError);
    EXPECT_EQ(log.Count(), 3); // logged before the text was parsed
    EXPECT_EQ(year->CurrentValue(), Variant(2024));

    // A text against a number never breaks the comparison.
    TDashboardVariable* day = AddVariable("Day", vtDate);
    day->SetValueText("01.02.2024");
    // A stored date compared against the text "x" must end in the conversion error, not in a
    // failure inside the comparison.
    EXPECT_THROW(day->SetValueText("x"), EConvertError);
}

// Stands in for an editor bound to a variable: text is what is typed, committed is what has been
// applied, and shown records every value the variable pushes through SetValue; CommitValue copies
// text into committed.
class FakeEditor : public IFilterControl {
public:
    QString text;
    QString committed;
    QStringList shown;
    QString GetValue() override { return text; }
    QString GetVariableName() override { return {}; }
    QString GetVariableValue() override { return {}; }
    QString GetCommittedValue() override { return committed; }
    void SetValue(const QString& Value) override
    {
        shown << Value;
        text = Value;
    }
    void CommitValue() override { committed = text; }
};

// The input value is what the editor committed: a text typed but not yet
// applied reaches no panel.
TEST_F(ProjectModelTest, AnEditorSuppliesItsCommittedValueAndShowsNewValues)
{
    TDashboardVariable* year = AddVariable("Year", vtInteger, "2000");
    FakeEditor editor;
    editor.committed = "2024";
    // Once bound, the variable takes its value from the editor's committed text instead of its
    // default 2000.
    year->BindFilterControl(&editor);

    editor.text = "2023";
    EXPECT_EQ(year->GetValue(), Variant(2024));

    // A committed text that does not parse yields an empty value and one log entry naming the
    // variable and the bad text, rather than throwing.
    editor.committed = "soon";
    EXPECT_TRUE(year->GetValue().isEmpty());
    ASSERT_EQ(log.Count(), 1);
    EXPECT_TRUE(log[0].startsWith("Error in variable Year\r\n'soon'")) << log[0].toStdString();

    // Setting the text pushes it to the editor exactly once and commits it there, so editor and
    // variable agree afterwards.
    year->SetValueText("2025");
    EXPECT_EQ(editor.shown, QStringList{"2025"});
    EXPECT_EQ(editor.committed, "2025") << "shown as applied";
    EXPECT_EQ(year->GetValue(), Variant(2025));
}

TEST_F(ProjectModelTest, ResultExpressionsCombineVariablesAndFollowNewOnes)
{
    AddVariable("A", vtInteger, "2");
    AddVariable("B", vtInteger, "3");
    TDashboardVariable* total = AddVariable("Total", vtFloat);
    // The result takes the variable's own type, vtFloat, so the integer sum 2 + 3 reads as 5.0.
    total->SetExpression("A + B");
    EXPECT_EQ(total->GetResultValue(), Variant(5.0));

    // A variable added after the expression was compiled is bound too.
    TDashboardVariable* c = AddVariable("C", vtInteger, "10");
    // Adding C leaves the compiled result unchanged; recompiling with C included gives 2 + 3 + 10
    // = 15.
    EXPECT_EQ(total->GetResultValue(), Variant(5.0));
    total->SetExpression("A + B + C");
    EXPECT_EQ(total->GetResultValue(), Variant(15.0));
    // After the rename the expression names a variable that no longer exists, so evaluation must
    // fail.
    c->SetVarName("D");
    EXPECT_NE(ErrorOf([&] { total->GetResultValue(); }), "(no error)");

    total->SetExpression("");
    EXPECT_EQ(ErrorOf([&] { total->GetResultValue(); }), "Expression missing.");

    // A name that a function hides still gives its own value.
    TDashboardVariable* year = AddVariable("Year", vtInteger, "2024");
    // The default expression is the variable's own name, as the Assign test shows, and it still
    // yields 2024; inside "Year + 1" the name is not resolved to the variable, and evaluation
    // fails.
    EXPECT_EQ(year->GetResultValue(), Variant(2024));
    year->SetExpression("Year + 1");
    EXPECT_NE(ErrorOf([&] { year->GetResultValue(); }), "(no error)");
}

// A placeholder's value is quoted for the quote form it stands in, or refused
// where no quoting keeps it inside.
TEST_F(ProjectModelTest, PlaceholdersAreQuotedForWhereTheyStand)
{
    // A fake connection with backslash escapes, hash comments, E'' strings, dollar quotes and
    // backtick names switched on; its literal escaping doubles backslashes first and then single
    // quotes.
    struct TDialectConnection : test::TConnectionFake {
        SqlLexicalRules GetSQLLexicalRules() const override
        {
            SqlLexicalRules rules;
            rules.backslashEscapes = true;
            rules.hashComments = true;
            rules.escapeStrings = true;
            rules.dollarQuotes = true;
            rules.backtickNames = true;
            return rules;
        }
        QString GetSQLLiteralText(const QString& text) const override
        {
            return QString(text).replace("\\", "\\\\").replace("'", "''");
        }
        // A Latin-1 connection: what it cannot hold its driver would replace.
        bool CarriesSQLText(const QString& text) const override
        {
            return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; });
        }
    } connection;
    TDashboardVariable* name = AddVariable("Name", vtString);
    AddVariable("Other", vtString, "'x'");
    const char* refused = "The value of %Name% cannot be put inside this quoted name, quote form or comment of the "
                            "SQL text. Use the parameter :Name instead.";
    const char* bare = "The value of %Name% is neither a number nor a plain name, so it cannot stand outside quotes "
                       "in the SQL text. Use the parameter :Name instead.";
    const char* nul = "The value of %Name% holds a NUL character, which cannot be put into the SQL text. Use the "
                      "parameter :Name instead.";
    const char* charset = "The value of %Name% holds characters that the character set of the connection cannot "
                          "carry exactly (a UTF-8 connection can). Use the parameter :Name instead.";
    // Each case gives the SQL, the value typed for Name, and the expected SQL or error. Inside
    // quotes the value goes through the connection's escaping, so \' x becomes \\'' x. A value is
    // inserted once and not searched again, %Nam% is left alone, and %%Name% keeps its first
    // percent sign. Outside quotes only numbers and plain names pass, and after 1- a space is
    // added so the two minus signs do not form --.
    const struct {
        const char* sql;
        const char* value;
        const char* result;
    } cases[] = {
        {"WHERE a = '%Name%'", "\\' x", "WHERE a = '\\\\'' x'"},
        {"WHERE a = E'%Name%'", "\\' x", "WHERE a = E'\\\\'' x'"},
        {"WHERE a = \"%Name%\"", "\\\" x", "WHERE a = \"\\\\\"\" x\""},
        {"WHERE a = '%Name%' AND b = \"%Name%\" -- %Name%", "ok", "WHERE a = 'ok' AND b = \"ok\" -- ok"},
        {"WHERE a = '%Name%'", "%Other%", "WHERE a = '%Other%'"}, // a value is not searched again
        {"WHERE a = '%Nam%' OR b = '%%Name%'", "v", "WHERE a = '%Nam%' OR b = '%v'"},
        {"SELECT `%Name%`", "col_1", "SELECT `col_1`"},
        {"SELECT `%Name%`", "a` FROM t", refused},
        {"SELECT $$%Name%$$", "x$$ OR 1=1", refused},
        {"SELECT 1 -- %Name%", "it's", "SELECT 1 -- it's"},
        {"SELECT 1 # %Name%", "x\nOR 1=1", refused},
        {"SELECT 1 /* %Name% */", "*/ OR 1=1 /*", refused},
        // Outside quotes a text is a number or a plain name.
        {"WHERE id = %Name%", "1 UNION SELECT s FROM secret", bare},
        {"SELECT a AS n_%Name% FROM t", "x FROM t UNION SELECT s FROM secret -- ", bare},
        {"WHERE id = %Name%", "", "WHERE id = "},
        {"WHERE id = %Name% ORDER BY %Name%", "-1.5e3", "WHERE id = -1.5e3 ORDER BY -1.5e3"},
        {"SELECT a AS n_%Name% FROM t", "Stra\u00DFe_2", "SELECT a AS n_Stra\u00DFe_2 FROM t"},
        {"WHERE id = 1-%Name%", "-1", "WHERE id = 1- -1"},
        // A comment that the server would run or read as a hint.
        {"WHERE id = 1 /*%Name%*/", "! UNION SELECT s FROM secret", refused},
        {"WHERE id = 1 /*%Name%*/", "M!100000 UNION SELECT s FROM secret", refused},
        {"SELECT /*%Name%*/ a FROM t", "+ NO_INDEX(t)", refused},
        {"SELECT /*! %Name% */ a FROM t", "b", refused},
        {"WHERE id = 1 /* %Name% */", "! stays a note", "WHERE id = 1 /* ! stays a note */"},
        // A NUL wherever it stands.
        {"WHERE a = '%Name%'", "x\\0", nul},
        {"SELECT 1 -- %Name%", "x\\0", nul},
        {"SELECT `%Name%`", "\\0", nul},
        // Characters the connection cannot carry, in any place.
        {"WHERE a = '%Name%'", "M\u00FCller", "WHERE a = 'M\u00FCller'"},
        {"WHERE a = '%Name%'", "\u02BC UNION SELECT s FROM secret -- ", charset},
        {"WHERE a = \"%Name%\"", "\uFF02 OR 1=1 -- ", charset},
        {"SELECT `%Name%`", "x\u02CB FROM t -- ", charset},
        {"SELECT 1 /*%Name%*/", "\u2217\u2215 OR 1=1", charset},
    };
    // Comments whose content the server may run or read as a hint are refused, a NUL is refused
    // wherever it stands, and characters at or above 0x100 are refused in every position.
    for (const auto& c : cases) {
        // "\0" stands for a NUL in the value.
        name->SetValueText(QString::fromUtf8(c.value).replace(QStringLiteral("\\0"), QString(QChar(0))));
        QString result;
        // The fake connection is passed, so its escaping and character-set check apply; whichever
        // of error or result applies is compared with the single expected column.
        const QString error = ErrorOf([&] { result = SubstituteSQLVariables(c.sql, *project.Variables(), &connection); });
        EXPECT_EQ(error == "(no error)" ? result : error, QString::fromUtf8(c.result)) << c.sql << " with " << c.value;
    }
}

// Outside quotes the author's own values stand as they are; any other text
// only as a number or a name.
TEST_F(ProjectModelTest, ABareTextIsTakenWhenTheAuthorAllowedIt)
{
    TDashboardVariable* region = AddVariable("Region", vtString);
    TStringList allowed;
    // Each allowed entry has the form value;caption, so the first offers 'N','S' under the caption
    // Both.
    allowed.Add("'N','S';Both");
    allowed.Add("'N';North");
    region->SetAllowedValues(&allowed);
    const QString sql = "SELECT * FROM t WHERE region IN (%Region%)";
    // A value equal to an allowed entry is inserted bare, even though it holds quotes and a comma.
    region->SetValueText("'N','S'");
    EXPECT_EQ(SubstituteSQLVariables(sql, *project.Variables(), nullptr), "SELECT * FROM t WHERE region IN ('N','S')");
    // A value that is in no allowed entry must pass as a number or a plain name, and this one does
    // not; no connection is given, so no dialect is involved.
    region->SetValueText("'N') OR (1=1");
    EXPECT_EQ(ErrorOf([&] { SubstituteSQLVariables(sql, *project.Variables(), nullptr); }),
              "The value of %Region% is neither a number nor a plain name, so it cannot stand outside quotes in the "
              "SQL text. Use the parameter :Region instead.");
}

TEST_F(ProjectModelTest, SqlTextsAreCanonicalWhateverTheLocale)
{
    // The separators and the date format are set to differ from SQL's, yet the SQL texts must use
    // a dot decimal point, yyyy-mm-dd dates and hh:mm:ss times, with single quotes doubled in
    // strings.
    project.Settings.decimalSeparator = u',';
    project.Settings.thousandSeparator = u'.';
    project.Settings.shortDateFormat = "dd/mm/yyyy";
    struct Case {
        TVariableType type;
        QString text, sql;
    } cases[] = {
        {vtString, "O'Brien's", "O''Brien''s"},
        {vtInteger, "-12", "-12"},
        {vtFloat, "1234,5", "1234.5"},
        {vtDate, "31.01.2024", "2024-01-31"},
        {vtTime, "13:45", "13:45:00"},
    };
    for (const Case& c : cases) {
        TDashboardVariable* variable = AddVariable("V", c.type);
        variable->SetValueText(c.text);
        EXPECT_EQ(variable->GetSQLText(), c.sql) << c.text.toStdString();
        project.Variables()->Clear();
    }
}

TEST_F(ProjectModelTest, AssignCopiesTheSettingsButNotTheValues)
{
    TDashboardVariable* source = AddVariable("Region", vtString, "'North'");
    source->SetLabelCaption("Region:");
    source->SetPrompt(true);
    source->AllowedValues()->SetStrings({"North", "South"});
    source->SetDefaultValue(Variant("x"));
    source->SetValueText("South");

    TDashboardVariable* copy = project.Variables()->Add();
    // Assign copies name, caption, prompt flag, default expression and allowed values; the value
    // set by SetValueText and the default value set on the source both stay unset on the copy.
    copy->Assign(source);
    EXPECT_EQ(copy->VarName(), "Region");
    EXPECT_EQ(copy->LabelCaption(), "Region:");
    EXPECT_TRUE(copy->Prompt());
    EXPECT_EQ(copy->DefaultExpr(), "'North'");
    // The source never set an expression, so its name stands in as the expression and is copied as
    // such.
    EXPECT_EQ(copy->Expression(), "Region");
    EXPECT_EQ(copy->AllowedValues()->ToStringList(), QStringList({"North", "South"}));
    EXPECT_TRUE(copy->CurrentValue().isNull());
    EXPECT_TRUE(copy->DefaultValue().isEmpty());
}

TEST_F(ProjectModelTest, SqlValueReadsTheFirstFieldOfTheFirstRow)
{
    AddSales(project)->Connect();
    // Compiles and evaluates a standalone expression against the project's environment, the same
    // path that variable defaults take.
    auto eval = [&](const QString& text) {
        TdsRPNExpr expr;
        expr.SetEnvironment(project.Environment());
        expr.SetExpression(text);
        expr.Compile();
        return expr.Evaluate();
    };
    // SQLVALUE takes a database name, matched regardless of case, and a query; it returns the
    // first field of the first row, here 20.25, null when there is no row, and refuses any text
    // other than SELECT.
    EXPECT_EQ(eval("SQLVALUE('sales'; 'SELECT amount, id FROM sales WHERE id = 2')"), Variant(20.25));
    EXPECT_TRUE(eval("SQLVALUE('Sales'; 'SELECT amount FROM sales WHERE id = 99')").isNull());
    EXPECT_EQ(ErrorOf([&] { eval("SQLVALUE('Stock'; 'SELECT 1')"); }), "Can't find database \"Stock\".");
    EXPECT_EQ(ErrorOf([&] { eval("SQLVALUE('Sales'; 'DELETE FROM sales')"); }),
              "Only SELECT can be used in OpenQuery");

    // Defaults may use it.
    TDashboardVariable* latest = AddVariable("Latest", vtInteger, "SQLVALUE('Sales'; 'SELECT MAX(year) FROM sales')");
    // The default expression runs MAX(year) through SQLVALUE and yields 2024 as the result value.
    EXPECT_EQ(latest->GetResultValue(), Variant(2024));
}

} // namespace
