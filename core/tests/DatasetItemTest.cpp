/*
 * Tests how a dashboard dataset item turns its SQL into a data set. `%Name%` placeholders are
 * replaced by variable results, and `:Name` parameters are bound from variables. A failing open
 * must leave no data set behind. Calculated fields are evaluated per row, and their errors become
 * the item's error. The tests also check which variable changes reload an item, how substituted
 * values are quoted, and the JSON rows output. Each test starts with the "sales" database added to
 * the project and connected.
 */
#include "ModelTestSupport.h"
#include "DashboardExprEnvironment.h"
#include "MemDataSet.h"
#include "VornalDatabaseConnection.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace vornal;

namespace {

class DatasetItemTest : public ModelTest {
protected:
    // The base setup must run first because AddSales needs its project.
    void SetUp() override
    {
        ModelTest::SetUp();
        sales = AddSales(project);
        // Items only query a connected database; one test disconnects it to cover the opposite.
        sales->Connect();
    }
    TDashboardDatabase* sales = nullptr;
};

TEST_F(DatasetItemTest, PlaceholdersTakeTheResultValuesAndTheQueryIsLogged)
{
    // %Year% is replaced by the text 2024. The log entry is the item's title, " - Open query",
    // CRLF, then the substituted SQL and a final CRLF.
    AddVariable("Year", vtInteger, "2024");
    auto* item = AddItem("SELECT id FROM sales WHERE year = %Year% ORDER BY id", "Sales 2024");
    item->Open();
    ASSERT_NE(item->DataSet(), nullptr);
    EXPECT_EQ(Column(*item->DataSet(), "id"), QStringList({"2", "3"}));
    EXPECT_EQ(log.ToStringList(),
              QStringList{"Sales 2024 - Open query\r\nSELECT id FROM sales WHERE year = 2024 ORDER BY id\r\n"});
}

TEST_F(DatasetItemTest, OnlyExactPlaceholdersOfExistingVariablesAreReplacedAndEvaluated)
{
    // Only %Yr% matches exactly. %yr% differs in case, Y names no variable, Month has no variable,
    // and a bare Yr has no percent signs; a CRLF is appended to the result.
    AddVariable("Yr", vtInteger, "2024");
    AddVariable("Broken", vtInteger, "SQLVALUE('Stock'; 'SELECT 1')");
    auto* item = AddItem("%Yr% %yr% %Y% %Month% Yr");
    EXPECT_EQ(item->SubstitutedSQL(), "2024 %yr% %Y% %Month% Yr\r\n");

    // Broken's result is evaluated when it is substituted. Its failure to find database "Stock"
    // becomes the open error, and no data set is created.
    item->SQL()->SetText("SELECT %Broken%");
    EXPECT_EQ(ErrorOf([&] { item->Open(); }), "Can't find database \"Stock\".");
    EXPECT_EQ(item->DataSet(), nullptr);
}

TEST_F(DatasetItemTest, ParametersAreTakenOncePerNameFromTheVariables)
{
    AddVariable("Yr", vtInteger, "2024");
    AddVariable("Region", vtString, "'North'");
    // :Yr appears twice but is bound once. :yr counts as a separate name whose value still comes
    // from variable Yr, looked up ignoring case.
    auto* item = AddItem("SELECT id FROM sales WHERE (year = :Yr OR year = :Yr - 1) AND region = :Region "
                         "AND :yr > 0 ORDER BY id");
    item->Open();
    const TVornalParams& params = Fake(sales)->LastParams;
    ASSERT_EQ(params.size(), 3);
    EXPECT_EQ(params[0].Name, "Yr");
    EXPECT_EQ(params[0].Value, Variant(2024));
    EXPECT_EQ(params[1].Name, "Region");
    EXPECT_EQ(params[1].Value, Variant("North"));
    EXPECT_EQ(params[2].Name, "yr"); // names are told apart exactly, variables found ignoring case
    EXPECT_EQ(Column(*item->DataSet(), "id"), QStringList({"1", "3"}));

    // A parameter with no matching variable is an error that names it.
    item->SQL()->SetText("SELECT id FROM sales WHERE year = :Month");
    EXPECT_EQ(ErrorOf([&] { item->Open(); }), "Variable Month doesn't exist.");
    EXPECT_EQ(item->DataSet(), nullptr);
}

TEST_F(DatasetItemTest, ADatabaseThatIsNotConnectedLeavesTheItemEmptyWithoutError)
{
    // With the database disconnected, opening does nothing: no data set, no error and no log
    // entry.
    sales->Connection()->Disconnect();
    auto* item = AddItem("SELECT id FROM sales");
    EXPECT_NO_THROW(item->Open());
    EXPECT_EQ(item->DataSet(), nullptr);
    EXPECT_TRUE(log.IsEmpty());

    auto* other = AddItem("SELECT 1");
    // A database name missing from the project still throws, even though the not-connected case is
    // silent.
    other->SetDatabase("Stock");
    EXPECT_EQ(ErrorOf([&] { other->Open(); }), "Can't find database \"Stock\".");
}

TEST_F(DatasetItemTest, AFailedOpenLeavesNoDataSet)
{
    auto* item = AddItem("SELECT id FROM sales");
    // The calculated field makes Open prepare fields, so failures in that step are covered as
    // well.
    item->CalculatedFields()->Add()->SetFieldName("Twice");
    item->CalculatedFields()->Items(0)->SetDataType(ftInteger);
    item->CalculatedFields()->Items(0)->SetExpression("[id] * 2");
    item->Open();
    ASSERT_NE(item->DataSet(), nullptr);

    // Failing while the fields are prepared, and (without calculated fields)
    // while the query runs.
    for (bool calculated : {true, false}) {
        if (!calculated)
            item->CalculatedFields()->Clear();
        for (const char* sql : {"SELECT nope FROM sales", "SELECT id FROM sales; DELETE FROM sales"}) {
            item->SQL()->SetText("SELECT id FROM sales");
            item->Reload();
            ASSERT_NE(item->DataSet(), nullptr);
            item->SQL()->SetText(sql);
            EXPECT_ANY_THROW(item->Reload()) << sql;
            EXPECT_EQ(item->DataSet(), nullptr) << sql;
            EXPECT_EQ(item->Environment()->DataSet, nullptr) << sql;
            if (calculated) {
                EXPECT_EQ(item->CalculatedFields()->Items(0)->Field(), nullptr) << sql;
            }
        }
    }
}

TEST_F(DatasetItemTest, CalculatedFieldsAreComputedPerRowAndAfterEveryReload)
{
    // Runs once for each setting of the fake's SetDescribes, and both must give the same columns
    // and values.
    for (bool describes : {true, false}) {
        Fake(sales)->SetDescribes(describes);
        auto* item = AddItem("SELECT s.id, s.amount FROM sales s ORDER BY s.id");
        TCalculatedFields* fields = item->CalculatedFields();
        struct {
            const char* name;
            TFieldType type;
            const char* expression;
        } definitions[] = {
            {"Twice", ftFloat, "[s.amount] * 2"},
            {"Inverse", ftFloat, "1 / ([id] - 1.5)"},
            {"Label", ftString, "'#' + NUMTOSTR([id])"},
        };
        // Size 20 is applied to every field, but it only matters for the string field Label.
        for (const auto& d : definitions) {
            TCalculatedField* field = fields->Add();
            field->SetFieldName(d.name);
            field->SetDataType(d.type);
            field->SetSize(20);
            field->SetExpression(d.expression);
        }
        item->Open();
        TQueryDataSet& data = *item->DataSet();
        // Five fields: id and amount from the query, plus the three calculated ones.
        EXPECT_EQ(data.FieldCount(), 5) << describes;
        // Twice doubles the amounts, 10.5, 20.25 and 30, through the alias-qualified name. Inverse
        // reads the unqualified [id]: 1 / (1 - 1.5) = -2, 1 / (2 - 1.5) = 2 and 1 / (3 - 1.5) =
        // 0.666….
        EXPECT_EQ(Column(data, "Twice"), QStringList({"21", "40.5", "60"})) << describes;
        EXPECT_EQ(Column(data, "Inverse"), QStringList({"-2", "2", "0.666666666666667"})) << describes;
        EXPECT_EQ(Column(data, "Label"), QStringList({"#1", "#2", "#3"})) << describes;

        // The added row with amount 1 shows as a fourth Twice value of 2 after Reload. It is
        // deleted again so the next round starts with three rows.
        sales->Connection()->ExecSQL("INSERT INTO sales VALUES (4, 'East', 2024, 1)", {});
        item->Reload();
        EXPECT_EQ(Column(*item->DataSet(), "Twice"), QStringList({"21", "40.5", "60", "2"})) << describes;
        sales->Connection()->ExecSQL("DELETE FROM sales WHERE id = 4", {});
    }
}

// Compiled expressions find their fields again when the data set's fields
// change: here two fields swap names while the data set is closed.
TEST(DashboardExprEnvironment, CompiledFieldsFollowTheDataSetsFields)
{
    TMemDataSet data;
    TField& first = data.AddField("A", ftInteger);
    TField& second = data.AddField("B", ftInteger);
    data.Open();
    data.AppendRecord({Variant(1), Variant(20)});
    TDashboardExprEnvironment environment;
    environment.DataSet = &data;
    TdsRPNExpr expr;
    expr.SetEnvironment(&environment);
    // The qualifier "t." still finds field A, so the first evaluation is 1 + 1 = 2.
    expr.SetExpression("[t.A] + 1");
    expr.Compile();
    EXPECT_EQ(expr.Evaluate().toInt(), 2);
    data.Close();
    // Names are swapped only while the data set is closed; the expression is not compiled again
    // afterwards.
    first.SetFieldName("B");
    second.SetFieldName("A");
    data.Open();
    EXPECT_EQ(expr.Evaluate().toInt(), 2) << "the field named A now, not the one found first";
    environment.DataSet = nullptr;
    EXPECT_EQ(expr.Evaluate().toInt(), 1) << "without data set the field is empty";
}

// A calculated field that cannot give a value is the item's error (shown in
// its panel's error label), not an empty column.
TEST_F(DatasetItemTest, CalculatedFieldsThatFailAreTheItemsError)
{
    // Aggregates are rejected and a syntax error reports its token and position. Every message
    // starts with "Calculated field F: ", so only that prefix is compared for the runtime failure.
    const struct {
        const char* expression;
        const char* error;
    } cases[] = {
        {"SUM([amount])", "Calculated field F: Aggregate functions cannot be used in a calculated field: SUM([amount])"},
        {"COUNT([id]) + 1", "Calculated field F: Aggregate functions cannot be used in a calculated field: COUNT([id]) + 1"},
        {"[amount] *", "Calculated field F: Unexpected token >EOF< in expression >[amount] *< at position 10."},
        {"1 / ([id] - 2)", "Calculated field F: "}, // fails on the second row only
    };
    for (bool describes : {true, false}) {
        Fake(sales)->SetDescribes(describes);
        for (const auto& c : cases) {
            auto* item = AddItem("SELECT id, amount FROM sales ORDER BY id");
            TCalculatedField* field = item->CalculatedFields()->Add();
            field->SetFieldName("F");
            field->SetDataType(ftFloat);
            field->SetExpression(c.expression);
            // ErrorOf returns the text of the exception that Open throws.
            const QString error = ErrorOf([&] { item->Open(); });
            EXPECT_TRUE(error.startsWith(c.error)) << c.expression << ": " << error.toStdString();
            EXPECT_EQ(item->DataSet(), nullptr) << c.expression;
        }
    }
}

// A panel reloads for a variable exactly when opening it binds that
// variable: "%Name%" as substituted (exact case), a parameter as bound
// (ignoring case), or a variable whose result reads it; never for a name
// that merely occurs in the text.
TEST_F(DatasetItemTest, AnItemUsesTheVariablesItsTextBindsByWholeName)
{
    AddVariable("Region", vtString, "'North'");
    AddVariable("ID", vtInteger, "1");
    TDashboardVariable* period = AddVariable("Period", vtInteger, "0");
    // Period's result reads ID, so an item that substitutes %Period% depends on ID without naming
    // it.
    period->SetExpression("ID * 100");
    struct Case {
        const char* sql;
        const char* name;
        bool uses;
    } cases[] = {
        {"SELECT amount FROM sales WHERE region = :region", "Region", true},
        {"SELECT amount FROM sales WHERE region = :Region", "region", true},
        {"SELECT Regional FROM sales", "Region", false},
        {"SELECT amount FROM sales WHERE region = '%Region%'", "Region", true},
        {"SELECT amount FROM sales WHERE region = '%region%'", "Region", false},
        {"SELECT amount FROM sales WHERE region = :Regional", "Region", false},
        {"SELECT ':Region' AS region FROM sales", "Region", false},
        {"SELECT amount AS WIDTH FROM sales", "ID", false},
        {"SELECT amount FROM sales WHERE id = :ID", "Id", true},
        {"SELECT amount FROM sales WHERE id * 100 < %Period%", "ID", true},
        {"SELECT amount FROM sales WHERE id * 100 < %Period%", "Region", false},
        {"SELECT amount FROM sales WHERE id * 100 < :period", "Period", true},
    };
    // Regional, :Regional, WIDTH and a quoted ':Region' contain a variable's name without binding
    // it, so they do not count as uses.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sql) + " / " + c.name);
        auto* item = AddItem(c.sql);
        int changes = 0;
        item->OnChange = [&](TDashboardItem* sender) {
            EXPECT_EQ(sender, item);
            ++changes;
        };
        // UsesVariable and VariableChanged must agree. OnChange fires exactly once, and only when
        // the variable is used.
        EXPECT_EQ(item->UsesVariable(c.name), c.uses);
        EXPECT_EQ(item->VariableChanged(c.name, "1"), c.uses);
        EXPECT_EQ(changes, c.uses ? 1 : 0);
    }
}

TEST_F(DatasetItemTest, QuotesSemicolonsAndCommentsInAValueStayInsideTheLiteral)
{
    // Created without a value; each loop pass sets its text.
    TDashboardVariable* name = AddVariable("Name", vtString);
    auto* echo = AddItem("SELECT '%Name%' AS v");
    auto* filter = AddItem("SELECT name FROM names WHERE name = '%Name%'");
    // Each value contains a quote, a semicolon, or a comment marker that must end up inside the
    // string literal.
    const QString values[] = {
        "O'Brien",
        "x'; DROP TABLE names; --",
        "x' OR '1' = '1",
        "/* open ' comment -- '",
        "''",
    };
    for (const QString& value : values) {
        name->SetValueText(value);
        echo->Open();
        // Echoing the value back unchanged shows its quotes were doubled rather than closing the
        // literal.
        EXPECT_EQ(Column(*echo->DataSet(), "v"), QStringList{value}) << value.toStdString();
        filter->Open();
        // No hostile value matches any row, while "kept" below finds its row, so the filter itself
        // works.
        EXPECT_TRUE(filter->DataSet()->IsEmpty()) << value.toStdString();
    }
    name->SetValueText("kept");
    filter->Open();
    EXPECT_EQ(Column(*filter->DataSet(), "name"), QStringList{"kept"});
}

TEST_F(DatasetItemTest, RowsJsonIsValidJsonWhateverTheTexts)
{
    sales->Connection()->ExecSQL("CREATE TABLE t (n INTEGER, x REAL, s TEXT)", {});
    // The first row holds double quotes, a backslash and a newline made with char(10), and the
    // second row is all NULL.
    sales->Connection()->ExecSQL("INSERT INTO t VALUES (1, 2.5, 'say \"hi\"\\ now' || char(10) || 'next'), "
                                 "(NULL, NULL, NULL)",
                                 {});
    // A comma decimal separator must not reach the JSON, where 2.5 has to read back as 2.5.
    project.Settings.decimalSeparator = u',';
    // The quoted alias with a doubled quote produces the column name quote"d, which must be
    // escaped as a JSON key.
    auto* item = AddItem("SELECT n, x, s AS \"quote\"\"d\" FROM t");
    item->Open();
    const QString rows = item->GetRowsJSON();
    QJsonParseError error;
    // GetRowsJSON gives the row objects without brackets, so they are wrapped in an array before
    // parsing.
    const QJsonDocument document = QJsonDocument::fromJson(("[" + rows + "]").toUtf8(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << rows.toStdString();
    const QJsonArray array = document.array();
    ASSERT_EQ(array.size(), 2);
    EXPECT_EQ(array[0].toObject()["n"].toInt(), 1);
    EXPECT_EQ(array[0].toObject()["x"].toDouble(), 2.5);
    EXPECT_EQ(array[0].toObject()["quote\"d"].toString(), "say \"hi\"\\ now\nnext");
    EXPECT_TRUE(array[1].toObject()["n"].isNull());
    // After GetRowsJSON has run, the data set is expected to be at Eof.
    EXPECT_TRUE(item->DataSet()->Eof());
}

} // namespace
