// The wizard base on a three-page test wizard: stepping, captions, buttons,
// disabled pages, hooks that refuse, Cancel and Escape.
#include "Exception.h"
#include "FWizard.h"
#include "WidgetTestSupport.h"
#include "dsMsgBox.h"
#include "dsTranslate.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <optional>

namespace vornal {
namespace {

using namespace vornal::test;

// Three pages with a line edit each; notes every hook it runs, and refuses in
// PageChanging when told to.
class TThreePageWizard : public TWizardForm {
public:
    // The base supplies the first page and two more are added, so there are three. Each page gets
    // its own line edit, edit1 to edit3, so the focused widget's name tells which page has focus.
    TThreePageWizard()
    {
        setWindowTitle(QStringLiteral("Title"));
        AddPage(QStringLiteral("tabTwo"));
        AddPage(QStringLiteral("tabThree"));
        for (int i = 0; i < Pages1->count(); ++i) {
            auto* edit = new QLineEdit;
            edit->setObjectName(QStringLiteral("edit%1").arg(i + 1));
            (new QVBoxLayout(Pages1->widget(i)))->addWidget(edit);
        }
    }

    // Hook calls in the order they ran, so a test can check both sequence and direction.
    QStringList Log;
    // Unset, PageChanging lets every change through; set to an empty text it throws EAbort,
    // otherwise an Exception carrying the text.
    std::optional<QString> RefuseWith; // empty text: a silent abort
    // Returned from CanGoNext; false must stop Next before any hook runs.
    bool AllowNext = true;

protected:
    void InitWizard() override { Log.append(QStringLiteral("init")); }
    // The entry is made before any refusal is thrown, so refused changes still show in Log as
    // "changing" with no "changed" after them.
    void PageChanging(int OldPage, int NewPage, bool Forward) override
    {
        Log.append(QStringLiteral("changing %1>%2%3").arg(OldPage).arg(NewPage).arg(Forward ? "" : " back"));
        if (RefuseWith && RefuseWith->isEmpty())
            throw EAbort();
        if (RefuseWith)
            throw Exception(*RefuseWith);
    }
    // The label tells the current page, which lets a test check that a refused change left it
    // alone.
    void PageChanged(int OldPage, int NewPage, bool Forward) override
    {
        Log.append(QStringLiteral("changed %1>%2%3").arg(OldPage).arg(NewPage).arg(Forward ? "" : " back"));
        lblInfo->setText(QStringLiteral(" Page %1").arg(NewPage));
    }
    // Logs, then keeps the base behaviour; the tests expect Finish to end with the dialog hidden
    // and Accepted.
    void Finish() override
    {
        Log.append(QStringLiteral("finish"));
        TWizardForm::Finish();
    }
    // Logs, then keeps the base behaviour; the tests expect the dialog hidden and Rejected.
    void Cancel() override
    {
        Log.append(QStringLiteral("cancel"));
        TWizardForm::Cancel();
    }
    bool CanGoNext() override { return AllowNext; }
};

class WizardFormTest : public ::testing::Test {
protected:
    // Each test starts with message handling reset and no recorded messages, so Messages() holds
    // only what that test caused.
    void SetUp() override
    {
        SetMessageBoxes(nullptr);
        HeadlessMessageBoxes().clear();
    }
    // Removes the translation engine one test installs, so later tests see the untranslated texts.
    void TearDown() override { SetTranslateEngine(nullptr); }

    static QStringList Messages() { return HeadlessMessageBoxes().messages(); }
};

TEST_F(WizardFormTest, StepsThroughThePagesAndFinishesOnTheLast)
{
    TThreePageWizard wizard;
    // Shown as the active window so the focus checks below mean something.
    showActive(&wizard);

    // Pages count from 1. Showing runs InitWizard, then PageChanged from 0 with no PageChanging
    // before it.
    EXPECT_EQ(wizard.windowTitle(), "Title (step 1 of 3)");
    EXPECT_EQ(wizard.Log, QStringList({"init", "changed 0>1"}));
    EXPECT_EQ(wizard.lblInfo->text(), " Page 1");
    EXPECT_FALSE(wizard.btnPrevious->isEnabled());
    EXPECT_EQ(wizard.btnPrevious->text(), "< &Previous");
    EXPECT_EQ(wizard.btnNext->text(), "&Next >");
    EXPECT_EQ(wizard.btnCancel->text(), "&Cancel");
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "edit1");

    wizard.btnNext->click();
    EXPECT_EQ(wizard.GetPageNo(), 2);
    EXPECT_EQ(wizard.windowTitle(), "Title (step 2 of 3)");
    EXPECT_TRUE(wizard.btnPrevious->isEnabled());
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "edit2");

    wizard.btnNext->click();
    EXPECT_EQ(wizard.GetPageNo(), 3);
    EXPECT_EQ(wizard.btnNext->text(), "&Finish");
    EXPECT_EQ(wizard.Pages1->currentWidget()->objectName(), "tabThree");

    wizard.btnPrevious->click();
    EXPECT_EQ(wizard.GetPageNo(), 2);
    EXPECT_EQ(wizard.btnNext->text(), "&Next >");
    wizard.btnNext->click();
    // Page 3 is the last, so its Next reads Finish; the next click runs Finish and closes with
    // Accepted.
    EXPECT_TRUE(wizard.isVisible());
    wizard.btnNext->click();
    EXPECT_FALSE(wizard.isVisible());
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
    EXPECT_EQ(wizard.Log, QStringList({"init", "changed 0>1", "changing 1>2", "changed 1>2", "changing 2>3",
                                       "changed 2>3", "changing 3>2 back", "changed 3>2 back", "changing 2>3",
                                       "changed 2>3", "finish"}));
    EXPECT_TRUE(Messages().isEmpty());
}

// A disabled page counts in neither step number nor total, and a disabled trailing page makes the
// enabled page before it the last, with Finish on it.
TEST_F(WizardFormTest, DisabledPagesAreSkippedAndNotCounted)
{
    struct Case {
        const char* name;
        QList<int> disabled;
        QList<int> forward;         // pages visited by Next from page 1
        QString lastCaption;        // on the last page visited
        bool previousOnLast;        // Previous enabled there
    };
    const Case cases[] = {
        {"middle page", {2}, {1, 3}, "Title (step 2 of 2)", true},
        {"trailing page finishes early", {3}, {1, 2}, "Title (step 2 of 2)", true},
        {"two trailing pages", {2, 3}, {1}, "Title (step 1 of 1)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TThreePageWizard wizard;
        for (int page : c.disabled)
            wizard.Pages1->widget(page - 1)->setEnabled(false);
        wizard.show();
        QList<int> visited = {wizard.GetPageNo()};
        while (wizard.btnNext->text() != "&Finish") {
            wizard.btnNext->click();
            // Ends the loop if Finish never appears, since no case visits more than three pages.
            ASSERT_LE(visited.size(), 3);
            visited.append(wizard.GetPageNo());
        }
        EXPECT_EQ(visited, c.forward);
        EXPECT_EQ(wizard.windowTitle(), c.lastCaption);
        EXPECT_EQ(wizard.btnPrevious->isEnabled(), c.previousOnLast);
        // Previous from the last page visited must land on the enabled page before it, skipping
        // the disabled one.
        if (c.previousOnLast) {
            wizard.btnPrevious->click();
            EXPECT_EQ(wizard.GetPageNo(), c.forward[c.forward.size() - 2]);
            wizard.btnNext->click();
        }
        wizard.btnNext->click();
        EXPECT_EQ(wizard.result(), QDialog::Accepted);
        EXPECT_FALSE(wizard.isVisible());
    }
}

TEST_F(WizardFormTest, PreviousIsDisabledWithNoEnabledPageBehind)
{
    TThreePageWizard wizard;
    wizard.tabStartPage->setEnabled(false);
    wizard.show();
    // The first page shows even when disabled; it counts as the last step.
    EXPECT_EQ(wizard.windowTitle(), "Title (step 2 of 2)");
    wizard.btnNext->click();
    EXPECT_EQ(wizard.GetPageNo(), 2);
    EXPECT_EQ(wizard.windowTitle(), "Title (step 1 of 2)");
    EXPECT_FALSE(wizard.btnPrevious->isEnabled());
    // Calling the handler directly goes past the disabled button; it still must not move back to
    // the disabled first page.
    wizard.btnPreviousClick();
    EXPECT_EQ(wizard.GetPageNo(), 2);
}

// Both Next and Previous are refused; page, caption and label stay as they were, and Log shows one
// attempt each way with no completed change.
TEST_F(WizardFormTest, ARefusingPageChangeKeepsThePageAndCaption)
{
    // A null text makes PageChanging throw EAbort; the other text throws an Exception with that
    // message.
    for (const QString& refusal : {QString(), QStringLiteral("Select database.")}) {
        SCOPED_TRACE(refusal.toStdString());
        HeadlessMessageBoxes().clear();
        TThreePageWizard wizard;
        wizard.show();
        wizard.btnNext->click();
        wizard.RefuseWith = refusal;
        wizard.Log.clear();

        wizard.btnNext->click();
        wizard.btnPrevious->click();
        EXPECT_EQ(wizard.GetPageNo(), 2);
        EXPECT_EQ(wizard.windowTitle(), "Title (step 2 of 3)");
        EXPECT_EQ(wizard.lblInfo->text(), " Page 2");
        EXPECT_EQ(wizard.Log, QStringList({"changing 2>3", "changing 2>1 back"}));
        EXPECT_TRUE(wizard.isVisible());
        // A silent abort shows nothing; any other error its message.
        const QStringList expected =
            refusal.isEmpty() ? QStringList() : QStringList({refusal, refusal});
        EXPECT_EQ(Messages(), expected);
    }
}

// Log stays as it was after showing, so CanGoNext is asked before PageChanging and stops the step
// entirely.
TEST_F(WizardFormTest, NextDoesNothingWhileTheWizardCannotGoOn)
{
    TThreePageWizard wizard;
    wizard.show();
    wizard.AllowNext = false;
    wizard.btnNext->click();
    EXPECT_EQ(wizard.GetPageNo(), 1);
    EXPECT_EQ(wizard.Log, QStringList({"init", "changed 0>1"}));
}

TEST_F(WizardFormTest, CancelAndEscapeCloseWithCancelFromAnyPage)
{
    TThreePageWizard byButton;
    byButton.show();
    byButton.btnNext->click();
    byButton.btnCancel->click();
    EXPECT_FALSE(byButton.isVisible());
    EXPECT_EQ(byButton.result(), QDialog::Rejected);
    EXPECT_EQ(byButton.Log.last(), "cancel");

    TThreePageWizard byEscape;
    showActive(&byEscape);
    byEscape.btnNext->click();
    byEscape.btnNext->click();
    // Setting Accepted first proves that Escape itself sets Rejected rather than leaving the
    // result as it was.
    byEscape.setResult(QDialog::Accepted);
    key(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(byEscape.isVisible());
    EXPECT_EQ(byEscape.result(), QDialog::Rejected);
    EXPECT_EQ(byEscape.Log.last(), "cancel");
}

// Button texts are translated without their arrows, which are added around the result; "step" and
// "of" are translated apart from the title.
TEST_F(WizardFormTest, ButtonsAndStepTextGoThroughTheTranslationHook)
{
    TTranslateEngine engine;
    engine.Mode = 1;
    const QHash<QString, QString> german = {{"&Previous", "&Zurück"}, {"&Next", "&Weiter"}, {"&Cancel", "&Abbrechen"},
                                            {"&Finish", "&Fertig"},   {"step", "Schritt"},  {"of", "von"}};
    // Any text without an entry comes back unchanged, so the title itself stays "Title".
    engine.Translator = [&](quint32, const QString& text) { return german.value(text, text); };
    SetTranslateEngine(&engine);

    TThreePageWizard wizard;
    wizard.show();
    EXPECT_EQ(wizard.windowTitle(), "Title (Schritt 1 von 3)");
    EXPECT_EQ(wizard.btnPrevious->text(), "< &Zurück");
    EXPECT_EQ(wizard.btnNext->text(), "&Weiter >");
    EXPECT_EQ(wizard.btnCancel->text(), "&Abbrechen");
    wizard.btnNext->click();
    wizard.btnNext->click();
    EXPECT_EQ(wizard.btnNext->text(), "&Fertig");
}

} // namespace
} // namespace vornal
