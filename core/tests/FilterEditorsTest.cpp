// The filter editors' shared rules: which variables get an editor of what
// kind, a combo's entries and values, dates in the variables' form, and an
// editor that outlives its variable.
#include "FilterEditors.h"
#include "ModelTestSupport.h"

using namespace vornal;

namespace {

class FilterEditorRules : public ModelTest {};

// An editor that shows a text of its own.
class TTextEditor : public TFilterEditorBase {
public:
    using TFilterEditorBase::TFilterEditorBase;
    QString Text;
    QString GetValue() override { return Text; }
    void SetValue(const QString& Value) override { Text = Value; }
};

TEST_F(FilterEditorRules, PromptedVariablesOncePerNameWithTheirKinds)
{
    struct Case {
        const char* name;
        TVariableType type;
        bool prompt;
        QStringList allowed;
    };
    const Case cases[] = {
        {"Region", vtString, true, {}},  {"Hidden", vtString, false, {}}, {"REGION", vtDate, true, {}},
        {"Day", vtDate, true, {}},       {"Month", vtDate, true, {"01.01.2024"}}, {"Units", vtInteger, true, {}},
    };
    for (const Case& c : cases) {
        TDashboardVariable* variable = AddVariable(c.name, c.type);
        variable->SetPrompt(c.prompt);
        variable->AllowedValues()->SetStrings(c.allowed);
    }
    QStringList got;
    for (TDashboardVariable* variable : PromptedVariables(*project.Variables()))
        got << FilterEditorName(FilterEditorKind(*variable), variable->VarName());
    EXPECT_EQ(got, QStringList({"EditRegion", "DatePickerDay", "ComboMonth", "EditUnits"}));
}

TEST_F(FilterEditorRules, ChoicesSplitAtTheFirstSemicolonWhenTheFirstEntryHasOne)
{
    struct Case {
        QStringList allowed;
        QStringList entries;
        QStringList values;
    };
    const Case cases[] = {
        {{"1;One", "2;Two;and more"}, {"One", "Two;and more"}, {"1", "2"}},
        {{"1;One", "plain"}, {"One", "plain"}, {"1", "plain"}},
        {{"plain", "2;Two"}, {"plain", "2;Two"}, {}},
        {{}, {}, {}},
    };
    for (const Case& c : cases) {
        TStringList allowed(c.allowed);
        const TFilterChoices choices = TFilterChoices::FromAllowed(allowed);
        EXPECT_EQ(choices.Entries, c.entries) << c.allowed.join('|').toStdString();
        EXPECT_EQ(choices.Values, c.values) << c.allowed.join('|').toStdString();
    }

    TStringList pairs({"1;One", "2;Two"});
    const TFilterChoices paired = TFilterChoices::FromAllowed(pairs);
    EXPECT_EQ(paired.IndexOf("2"), 1);
    EXPECT_EQ(paired.IndexOf("Two"), -1) << "a paired combo is set by value";
    EXPECT_EQ(paired.ReadIndex(-1), 0) << "none shown: the first entry";
    EXPECT_EQ(paired.ValueAt(1, "Two"), "2");
    EXPECT_TRUE(paired.Allows("1"));
    EXPECT_FALSE(paired.Allows("One"));

    TStringList plain({"North", "South"});
    const TFilterChoices own = TFilterChoices::FromAllowed(plain);
    EXPECT_EQ(own.IndexOf("South"), 1);
    EXPECT_EQ(own.ReadIndex(-1), -1) << "entries that are their own values choose nothing";
    EXPECT_EQ(own.ValueAt(-1, ""), "");
}

TEST_F(FilterEditorRules, DatesUseTheVariablesFormWhateverTheLocaleWrites)
{
    project.Settings.shortDateFormat = "m/d/yyyy";
    project.Settings.dateSeparator = u'/';
    TDashboardVariable* day = AddVariable("Day", vtDate, "ENCODEDATE(2024; 3; 5)");
    EXPECT_EQ(FilterDateText(*day, QDate(2024, 3, 5)), "05.03.2024");
    EXPECT_EQ(FilterDateText(*day, QDate()), "");
    EXPECT_EQ(FilterDateOfText(*day, "05.03.2024"), QDate(2024, 3, 5));
    EXPECT_FALSE(FilterDateOfText(*day, " ").isValid());
    EXPECT_THROW(FilterDateOfText(*day, "3/5/2024x"), EConvertError);
}

TEST_F(FilterEditorRules, AnEditorLetsGoOfItsVariableAndForgetsADeletedOne)
{
    TDashboardVariable* region = AddVariable("Region", vtString, "'North'");
    TDashboardVariable* units = AddVariable("Units", vtInteger, "5");
    {
        TTextEditor first(region);
        first.BindVariable();
        first.Text = "South";
        EXPECT_EQ(region->FilterControl(), &first);
        EXPECT_EQ(region->GetValueText(), "North") << "typed is not applied";
        first.CommitValue();
        EXPECT_EQ(first.GetVariableValue(), "South");
        {
            TTextEditor second(region);
            second.BindVariable();
        }
        EXPECT_EQ(region->FilterControl(), nullptr) << "the last bound one went";
        first.BindVariable();
    }
    EXPECT_EQ(region->FilterControl(), nullptr);

    // A text the variable cannot read goes on as the editor's own.
    TTextEditor count(units);
    count.BindVariable();
    count.Text = "many";
    count.CommitValue();
    EXPECT_EQ(count.GetVariableValue(), "many");

    // Deleted under its editor: the editor answers without it.
    project.Variables()->Delete(1);
    EXPECT_EQ(count.Variable(), nullptr);
    EXPECT_EQ(count.GetVariableName(), "");
    EXPECT_EQ(count.GetVariableValue(), "many");
    count.BindVariable();
}

} // namespace
