/*
 * Drives the message box routines and the translation hooks through headless backends. Each box
 * call is recorded with its message, caption, button set, icon and result, and answers and folders
 * come from queues. The fixture installs its own THeadlessMessageBoxes for each test and removes
 * it afterwards, so tests without the fixture see the shared default instance.
 */
#include "Exception.h"
#include "dsFileUtils.h"
#include "dsMsgBox.h"
#include "dsTranslate.h"

#include <QObject>

#include <gtest/gtest.h>

using namespace vornal;

namespace {

class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetMessageBoxes(&boxes);
    }
    void TearDown() override { SetMessageBoxes(nullptr); }
    THeadlessMessageBoxes boxes;
};

} // namespace

TEST_F(MessageBoxTest, RoutinesUseTheirCaptionsSetsAndIcons)
{
    ShowError("Can't find database \"Sales\".");
    ShowInfo("Done");
    AskYesNo("Delete?");
    AskYesNoCancel("Save changes?");
    const auto calls = boxes.calls();
    ASSERT_EQ(calls.size(), 4);
    const struct {
        const char* message;
        const char* caption;
        int set;
        int icon;
    } expected[] = {{"Can't find database \"Sales\".", "Error", 0, 2},
                    {"Done", "Info", 0, 3},
                    {"Delete?", "Question", 2, 0},
                    {"Save changes?", "Question", 3, 0}};
    // ShowError and ShowInfo share set 0, AskYesNo uses set 2 and AskYesNoCancel set 3. Errors and
    // infos each carry their own icon, while both questions use icon 0.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(calls[i].message, QString::fromUtf8(expected[i].message));
        EXPECT_EQ(calls[i].caption, QString::fromUtf8(expected[i].caption));
        EXPECT_EQ(calls[i].buttonSet, expected[i].set);
        EXPECT_EQ(calls[i].icon, expected[i].icon);
    }
}

// A function-local static, so the captureless lambda handed to qInstallMessageHandler, which takes
// a plain function pointer, can still reach it.
QStringList& LoggedLines()
{
    static QStringList lines;
    return lines;
}

TEST_F(MessageBoxTest, ALoggedBackendWritesEveryBoxToTheLog)
{
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) { LoggedLines() << text; });
    LoggedLines().clear();
    // Shown before logging is switched on, so it is recorded but not logged: four calls, three log
    // lines.
    ShowError("before");
    boxes.setLogged(true);
    ShowError("Can't find database \"Sales\".");
    ShowInfo("Done");
    AskYesNo("Delete?");
    // The previous handler is restored before the checks, so later Qt messages are no longer
    // collected.
    qInstallMessageHandler(previous);
    EXPECT_EQ(LoggedLines(), (QStringList{"Error: Can't find database \"Sales\".", "Info: Done", "Question: Delete?"}));
    EXPECT_EQ(boxes.calls().size(), 4) << "recorded as well";
}

TEST_F(MessageBoxTest, QuestionsAreAnsweredFromTheScript)
{
    boxes.queueAnswer(mrNo);
    boxes.queueAnswer(mrYes);
    boxes.queueAnswer(mrCancel);
    boxes.queueAnswer(mrYes);
    // Only questions take answers, in queue order; the ShowError between a and b takes none, so b
    // gets mrYes.
    EXPECT_EQ(AskYesNoCancel("a"), mrNo);
    ShowError("errors take no scripted answer");
    EXPECT_EQ(AskYesNoCancel("b"), mrYes);
    EXPECT_EQ(AskYesNoCancel("c"), mrCancel);
    EXPECT_TRUE(AskYesNo("d"));
    // Script used up: the box counts as closed.
    EXPECT_EQ(AskYesNoCancel("e"), mrCancel);
    EXPECT_FALSE(AskYesNo("f"));
    // An answer queued after the queue ran dry is used again, and the record keeps it as the
    // call's result.
    boxes.queueAnswer(mrNo);
    EXPECT_FALSE(AskYesNo("g"));
    EXPECT_EQ(boxes.calls().back().result, mrNo);
}

TEST_F(MessageBoxTest, ShowErrorAndAbortShowsThenAbortsSilently)
{
    // The error box is recorded first and EAbort is raised after it, so exactly one call with
    // caption Error remains.
    EXPECT_THROW(ShowErrorAndAbort("Name is empty."), EAbort);
    ASSERT_EQ(boxes.calls().size(), 1);
    EXPECT_EQ(boxes.calls()[0].caption, "Error");
    EXPECT_NO_THROW(ShowError("x")); // ShowError itself raises nothing
}

TEST_F(MessageBoxTest, FolderDialogGoesThroughTheBackend)
{
    QString folder = "/start";
    EXPECT_FALSE(BrowseForFolder("Pick", "", folder, true));
    EXPECT_EQ(folder, "/start");
    boxes.queueFolder("/srv/dash");
    EXPECT_TRUE(BrowseForFolder("Pick", "", folder, true));
    EXPECT_EQ(folder, "/srv/dash");
}

TEST(MessageBoxes, DefaultBackendIsHeadlessAndBounded)
{
    THeadlessMessageBoxes& headless = HeadlessMessageBoxes();
    // Cleared first because earlier tests may have left calls in the shared instance, and cleared
    // again at the end for the tests that follow.
    headless.clear();
    EXPECT_EQ(&MessageBoxes(), &headless);
    for (int i = 0; i < THeadlessMessageBoxes::MaxRecorded + 5; ++i)
        ShowError(QString::number(i));
    const auto calls = headless.calls();
    // After MaxRecorded + 5 errors only the newest MaxRecorded are kept, so the last is number
    // MaxRecorded + 4, counting from 0.
    EXPECT_EQ(calls.size(), THeadlessMessageBoxes::MaxRecorded);
    EXPECT_EQ(calls.back().message, QString::number(THeadlessMessageBoxes::MaxRecorded + 4));
    headless.clear();
}

TEST(MessageBoxes, ButtonSets)
{
    const TMsgBoxButton* yesNoCancel = MessageBoxButtons(mbYesNoCancel);
    EXPECT_EQ(yesNoCancel[0].result, mrNone);
    EXPECT_STREQ(yesNoCancel[1].caption, "&Yes");
    EXPECT_STREQ(yesNoCancel[3].caption, "&Cancel");
    const TMsgBoxButton* all = MessageBoxButtons(mbYesNoCancelAll);
    EXPECT_EQ(all[3].result, mrAll);
    EXPECT_STREQ(all[3].caption, "&All");
    EXPECT_EQ(MessageBoxButtons(0)[3].result, mrOk);
    EXPECT_EQ(MessageBoxButtons(99)[3].result, mrOk);
}

TEST(Translate, NoEngineLeavesEverythingUnchanged)
{
    // Relies on every test that installs an engine removing it again.
    ASSERT_EQ(TranslateEngine(), nullptr);
    EXPECT_EQ(TranslateString(">Text"), ">Text");
    EXPECT_EQ(TranslateString("Error"), "Error");
    QObject form;
    form.setObjectName("form");
    TranslateForm(&form);
    TranslatePanel(nullptr);
    EXPECT_EQ(form.objectName(), "form");
}

TEST(Translate, InstalledEngineLooksTextsUpByCrc32)
{
    EXPECT_EQ(TextCrc32("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
    TTranslateEngine engine;
    SetTranslateEngine(&engine);
    EXPECT_EQ(TranslateString(">Keep"), "Keep");
    EXPECT_EQ(TranslateString("Error"), "Error"); // mode 0
    engine.Mode = 1;
    // Mode 1 with no Translator raises instead of returning the text.
    EXPECT_THROW(TranslateString("Error"), Exception);
    engine.Translator = [](quint32 crc, const QString& text) {
        return crc == TextCrc32("Error") ? QStringLiteral("Napaka") : text;
    };
    EXPECT_EQ(TranslateString("Error"), "Napaka");
    EXPECT_EQ(TranslateString(">Error"), "Error");
    QObject form;
    QObject* child = new QObject(&form);
    new QObject(child);
    int translated = 0;
    engine.TranslateHandlers.append({"QObject", [&](QObject*) { ++translated; }});
    TranslateForm(&form);
    // The handler for class QObject runs for the form, its child and the grandchild: three calls.
    EXPECT_EQ(translated, 3);
    // engine is a local, so it must be uninstalled before the test returns.
    SetTranslateEngine(nullptr);
}
