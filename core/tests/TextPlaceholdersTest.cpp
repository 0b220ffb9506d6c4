// Placeholders in the texts people read and in query texts: one pass over
// the text, a variable that fails shown in its place in a description, and a
// variable deleted or renamed while a text still names it.
#include "ModelTestSupport.h"
#include "DashboardText.h"
#include "DashboardTextHtml.h"
#include "TextPlaceholders.h"

using namespace vornal;

namespace {

class TextPlaceholdersTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        AddSales(project)->Connect();
        AddVariable("Code", vtString, "'%SalesYear%'");
        AddVariable("SalesYear", vtInteger, "2023");
        AddVariable("Since", vtDate, "ENCODEDATE(2024; 1; 1)");
        AddVariable("Broken", vtInteger, "SQLVALUE('Stock'; 'SELECT 1')");
        AddVariable("Old", vtString, "'o'");
    }
};

TEST_F(TextPlaceholdersTest, DescriptionsReplaceEachPlaceholderOnceAndShowAFailureInItsPlace)
{
    project.Variables()->Delete(2); // Since
    TDashboardVariable* renamed = project.Variables()->FindVariable("Old");
    renamed->SetVarName("New");
    renamed->SetExpression("New");
    struct Case {
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {"D %Code% / %SalesYear%", "D %SalesYear% / 2023"},
        {"%SalesYear%%SalesYear%", "20232023"},
        {"%salesyear% 100% %Nobody% %New%", "%salesyear% 100% %Nobody% o"},
        {"From %Since% on", "From [Variable Since doesn't exist.] on"},
        {"%Old%", "[Variable Old doesn't exist.]"},
        {"Sum %Broken% in %SalesYear%", "Sum [Can't find database \"Stock\".] in 2023"},
        {"no placeholder", "no placeholder"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DescriptionText(c.text, *project.Variables()), c.shown) << c.text;
}

TEST_F(TextPlaceholdersTest, ATextItemReplacesInOnePassAndFailsOnAVariableThatIsGone)
{
    auto* text = AddItem<TDashboardText>("SELECT 'x' AS Code");
    text->SetText("D %Code% / %SalesYear%");
    text->Open();
    EXPECT_EQ(TextItemHtml(*text), "D x / 2023") << "the field wins over the variable";
    text->SQL()->SetText("SELECT 1 AS n");
    text->Reload();
    EXPECT_EQ(TextItemHtml(*text), "D %SalesYear% / 2023");
    EXPECT_EQ(text->GetDisplayText(), "D %SalesYear% / 2023");

    project.Variables()->Delete(1); // SalesYear
    EXPECT_EQ(ErrorOf([&] { TextItemHtml(*text); }), "Variable SalesYear doesn't exist.");
}

// "%Since%" in a query text that a deleted variable leaves behind is no
// longer run as literal text; percent signs that never named a variable are.
TEST_F(TextPlaceholdersTest, AQueryNamingAVariableThatIsGoneFailsLikeAParameter)
{
    auto* item = AddItem("SELECT id FROM sales WHERE region LIKE '%North%' AND '%Since%' <> '' ORDER BY id");
    item->Open();
    ASSERT_NE(item->DataSet(), nullptr);
    EXPECT_EQ(Column(*item->DataSet(), "id"), QStringList({"1", "3"}));

    project.Variables()->Delete(2); // Since
    EXPECT_EQ(ErrorOf([&] { item->Reload(); }), "Variable Since doesn't exist.");
    item->SQL()->SetText("SELECT id FROM sales WHERE year = :Since");
    EXPECT_EQ(ErrorOf([&] { item->Reload(); }), "Variable Since doesn't exist.") << "as a parameter says";

    // A variable of that name again: the text works.
    AddVariable("Since", vtDate, "ENCODEDATE(2024; 1; 1)");
    item->SQL()->SetText("SELECT id FROM sales WHERE '%Since%' <> '' ORDER BY id");
    item->Reload();
    EXPECT_EQ(Column(*item->DataSet(), "id"), QStringList({"1", "2", "3"}));
}

} // namespace
