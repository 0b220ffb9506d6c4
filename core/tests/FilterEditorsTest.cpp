// The filter editors' shared rules: which variables get an editor of what
// kind, a combo's entries and values, dates in the variables' form, and an
// editor that outlives its variable.
#include "FilterEditors.h"
#include "ModelTestSupport.h"

using namespace vornal;

namespace {

// Reuses ModelTest's project and AddVariable so each test starts from a fresh variable list.
class FilterEditorRules : public ModelTest {};

// An editor that shows a text of its own.
class TTextEditor : public TFilterEditorBase {
public:
    using TFilterEditorBase::TFilterEditorBase;
    QString Text;
    // GetValue and SetValue go through Text, so a test reads what the editor shows and simulates
    // typing by touching Text directly.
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
    // "Hidden" is not prompted, and "REGION" repeats "Region" in another case, so both are
    // dropped. A date variable with allowed values becomes a combo rather than a date picker, and
    // the other kinds get a plain edit.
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
    // Each name is the editor kind's prefix followed by the variable name, e.g. "Combo" + "Month".
    EXPECT_EQ(got, QStringList({"EditRegion", "DatePickerDay", "ComboMonth", "EditUnits"}));
}

TEST_F(FilterEditorRules, ChoicesSplitAtTheFirstSemicolonWhenTheFirstEntryHasOne)
{
    struct Case {
        QStringList allowed;
        QStringList entries;
        QStringList values;
    };
    // When the first entry has a semicolon, each entry splits at its first one: the part before is
    // the value and the rest is the shown entry. An entry without one, like "plain", is both. When
    // the first entry has none, nothing splits and Values stays empty.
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
    // Paired choices are looked up by value, so a shown entry text is not found.
    EXPECT_EQ(paired.IndexOf("Two"), -1) << "a paired combo is set by value";
    EXPECT_EQ(paired.ReadIndex(-1), 0) << "none shown: the first entry";
    EXPECT_EQ(paired.ValueAt(1, "Two"), "2");
    EXPECT_TRUE(paired.Allows("1"));
    EXPECT_FALSE(paired.Allows("One"));

    TStringList plain({"North", "South"});
    const TFilterChoices own = TFilterChoices::FromAllowed(plain);
    EXPECT_EQ(own.IndexOf("South"), 1);
    // With no separate values, an index of -1 stays -1 and ValueAt(-1, "") returns the given empty
    // text.
    EXPECT_EQ(own.ReadIndex(-1), -1) << "entries that are their own values choose nothing";
    EXPECT_EQ(own.ValueAt(-1, ""), "");
}

// A combo shows the value applied, also one the allowed values lack.
TEST_F(FilterEditorRules, ChoicesIncludeAValueTheyLackAsTheirFirstEntry)
{
    struct Case {
        QStringList allowed;
        QString value;
        QStringList entries;
        QStringList values;
        int index;
    };
    // Including puts a value the entries lack in front; for paired choices it also goes in front
    // of Values. "Two" is a shown entry but not a value, so it is added once more as its own
    // value.
    const Case cases[] = {
        {{"North", "South"}, "South", {"North", "South"}, {}, 1},
        {{"North", "South"}, "All", {"All", "North", "South"}, {}, 0},
        {{"North", "South"}, "", {"", "North", "South"}, {}, 0},
        {{"1;One", "2;Two"}, "2", {"One", "Two"}, {"1", "2"}, 1},
        {{"1;One", "2;Two"}, "3", {"3", "One", "Two"}, {"3", "1", "2"}, 0},
        {{"1;One", "2;Two"}, "Two", {"Two", "One", "Two"}, {"Two", "1", "2"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.allowed.join('|') + " <- " + c.value).toStdString());
        TStringList allowed(c.allowed);
        const TFilterChoices shown = TFilterChoices::FromAllowed(allowed).Including(c.value);
        EXPECT_EQ(shown.Entries, c.entries);
        EXPECT_EQ(shown.Values, c.values);
        EXPECT_EQ(shown.IndexOf(c.value), c.index);
        EXPECT_EQ(shown.ValueAt(c.index, shown.Entries.value(c.index)), c.value) << "answers the value it shows";
    }
}

TEST_F(FilterEditorRules, DatesUseTheVariablesFormWhateverTheLocaleWrites)
{
    // The project's date settings are set to a US-style form to show that filter dates ignore them
    // and always use day.month.year.
    project.Settings.shortDateFormat = "m/d/yyyy";
    project.Settings.dateSeparator = u'/';
    TDashboardVariable* day = AddVariable("Day", vtDate, "ENCODEDATE(2024; 3; 5)");
    EXPECT_EQ(FilterDateText(*day, QDate(2024, 3, 5)), "05.03.2024");
    EXPECT_EQ(FilterDateText(*day, QDate()), "");
    EXPECT_EQ(FilterDateOfText(*day, "05.03.2024"), QDate(2024, 3, 5));
    // A blank text gives an invalid date rather than an error, while trailing junk after a date
    // raises EConvertError.
    EXPECT_FALSE(FilterDateOfText(*day, " ").isValid());
    EXPECT_THROW(FilterDateOfText(*day, "3/5/2024x"), EConvertError);
}

TEST_F(FilterEditorRules, AnEditorLetsGoOfItsVariableAndForgetsADeletedOne)
{
    TDashboardVariable* region = AddVariable("Region", vtString, "'North'");
    TDashboardVariable* units = AddVariable("Units", vtInteger, "5");
    {
        // Each editor binds in its own scope, so its destructor is what unbinds it from the
        // variable.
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
            EXPECT_EQ(region->FilterControl(), &second);
        }
        EXPECT_EQ(region->FilterControl(), &first) << "the last bound one went; the one before reads again";
        first.BindVariable();
        // Binding an already bound editor does not add it a second time.
        EXPECT_EQ(region->FilterControls().size(), 1u) << "bound once";
    }
    EXPECT_EQ(region->FilterControl(), nullptr);
    EXPECT_TRUE(region->FilterControls().empty());

    // A text the variable cannot read goes on as the editor's own.
    TTextEditor count(units);
    count.BindVariable();
    count.Text = "many";
    // "many" is not an integer, yet CommitValue keeps it as the editor's own committed text.
    count.CommitValue();
    EXPECT_EQ(count.GetVariableValue(), "many");

    // Deleted under its editor: the editor answers without it.
    project.Variables()->Delete(1);
    EXPECT_EQ(count.Variable(), nullptr);
    EXPECT_EQ(count.GetVariableName(), "");
    EXPECT_EQ(count.GetVariableValue(), "many");
    // Binding with no variable left must not fail.
    count.BindVariable();
}

// Two filter panels over one variable: whatever one applies, both show.
TEST_F(FilterEditorRules, EveryEditorOfAVariableShowsTheValueApplied)
{
    TDashboardVariable* region = AddVariable("Region", vtString, "'North'");
    TTextEditor first(region), second(region);
    for (TTextEditor* editor : {&first, &second}) {
        editor->Text = "North";
        editor->CommitValue();
        editor->BindVariable();
    }
    first.Text = "South";
    second.Text = "East"; // typed, not applied
    // SetValueText pushes the applied value into every bound editor. This overwrites text typed in
    // either panel, including second's unapplied "East".
    region->SetValueText("South");
    for (TTextEditor* editor : {&first, &second}) {
        EXPECT_EQ(editor->Text, "South");
        EXPECT_EQ(editor->GetCommittedValue(), "South");
    }

    // The value unchanged: a text typed in the other panel goes back to it.
    second.Text = "West";
    // ShowValueInEditors sends the applied value again even though it has not changed, which
    // resets second's typed "West".
    region->ShowValueInEditors();
    EXPECT_EQ(second.Text, "South");
    EXPECT_EQ(second.GetCommittedValue(), "South");

    // Never set: what the panels were read with, not "now" once more.
    TDashboardVariable* at = AddVariable("At", vtTime);
    TTextEditor built(at), other(at);
    for (TTextEditor* editor : {&built, &other}) {
        editor->Text = "08:30:17";
        editor->CommitValue();
        editor->BindVariable();
    }
    other.Text = "09:00";
    at->ShowValueInEditors();
    EXPECT_EQ(other.Text, "08:30:17");
    EXPECT_EQ(at->ValueText(at->GetValue()), "08:30:17");
}

// The message names the variable as its editor's label does.
TEST_F(FilterEditorRules, AChangedTextTheVariableRefusesIsNamedByItsLabel)
{
    TDashboardVariable* region = AddVariable("Region", vtString, "'North'");
    region->SetLabelCaption("Sales region:");
    region->AllowedValues()->SetStrings({"North", "South"});
    TDashboardVariable* units = AddVariable("Units", vtInteger, "5");
    TDashboardVariable* year = AddVariable("SalesYear", vtInteger, "2024");
    year->SetLabelCaption("Year");
    struct Case {
        TDashboardVariable* variable;
        QString committed;
        QString typed;
        QString message;
    };
    // A text equal to the committed one is not checked, even when it is not allowed, like "All".
    // The message uses the label caption without its trailing colon, or the variable name when
    // there is no label. Spaces and tabs around an integer are accepted, but not spaces inside it.
    const Case cases[] = {
        {region, "North", "West", "\"West\" is not an allowed value of Sales region"},
        {region, "All", "All", "(no error)"}, // unchanged: not checked
        {region, "All", "South", "(no error)"},
        {units, "5", "five", "Units: 'five' is not a valid integer value"},
        {units, "5", " 7 ", "(no error)"},
        {year, "2024", "20 24", "Year: '20 24' is not a valid integer value"},
        {year, "2024", "\t2023 ", "(no error)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        TTextEditor editor(c.variable);
        editor.Text = c.committed;
        editor.CommitValue();
        editor.Text = c.typed;
        EXPECT_EQ(ErrorOf([&] { CheckChangedFilterEditors({&editor}); }), c.message);
    }
}

} // namespace
