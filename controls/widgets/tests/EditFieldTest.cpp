// The validated edit field driven by keys: expressions, the check box,
// validation codes and messages, allowed values, linked edits, read-only
// fields and settings.
#include "WidgetTestSupport.h"
#include "dsColorButton.h"
#include "dsDropDownForm3.h"
#include "Exception.h"
#include "dsControlColors.h"
#include "dsEdit.h"
#include "dsMsgBox.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace vornal {
namespace {

using namespace vornal::test;

// Backspace is sent for '\b'. Every other character goes as the key code of its uppercase form
// with the character as the event text.
void typeText(QWidget* w, const QString& text)
{
    for (QChar c : text)
        key(w, c == u'\b' ? int(Qt::Key_Backspace) : int(c.toUpper().unicode()), Qt::NoModifier, QString(c));
}

// The fixture is three edits, First, Second and Third, in a shown active window. Their object
// names appear in messages and serve as settings keys.
struct EditFixture : ::testing::Test {
    EditFixture()
    {
        auto* layout = new QVBoxLayout(&window);
        for (TdsEdit*& e : edits) {
            e = new TdsEdit;
            layout->addWidget(e);
        }
        edits[0]->setObjectName(QStringLiteral("First"));
        edits[1]->setObjectName(QStringLiteral("Second"));
        edits[2]->setObjectName(QStringLiteral("Third"));
        showActive(&window);
        HeadlessMessageBoxes().clear();
    }
    TdsEdit* field() const { return edits[0]; }
    void focus(TdsEdit* e) const { e->Editor()->setFocus(); }
    // Texts of the message boxes shown since the last clear.
    QStringList errors() const { return HeadlessMessageBoxes().messages(); }

    QWidget window;
    TdsEdit* edits[3];
};

TEST_F(EditFixture, EqualsInputIsEvaluatedForNumbersOnly)
{
    struct Case {
        TInputType kind;
        QString typed;
        QString shown;
    } cases[] = {
        {itInteger, "=7/2", "4"},
        {itInteger, "=5/2", "2"},
        {itInteger, "=-5/2", "-2"},
        {itFloat, "=2*3", "6.00"},
        {itString, "=1+1", "=1+1"},
    };
    for (const Case& c : cases) {
        field()->SetInputType(c.kind);
        field()->SetText(QString());
        focus(field());
        typeText(field()->Editor(), c.typed);
        key(field()->Editor(), Qt::Key_Return);
        EXPECT_EQ(field()->Text(), c.shown) << c.typed.toStdString();
    }
    EXPECT_TRUE(errors().isEmpty());

    field()->SetInputType(itInteger);
    field()->SetText(QString());
    focus(field());
    // An unknown name keeps the text, shows one error and leaves focus in the field.
    typeText(field()->Editor(), QStringLiteral("=nosuchname+1"));
    key(field()->Editor(), Qt::Key_Return);
    EXPECT_EQ(field()->Text(), QStringLiteral("=nosuchname+1"));
    ASSERT_EQ(errors().size(), 1);
    EXPECT_TRUE(field()->Editor()->hasFocus());
}

TEST_F(EditFixture, EnterMovesTheFocusOnAndTypedKeysGoThroughTheValidator)
{
    field()->SetInputType(itInteger);
    focus(field());
    // The integer validator drops the letter and the trailing minus, so "1a2-" becomes "12".
    typeText(field()->Editor(), QStringLiteral("1a2-"));
    EXPECT_EQ(field()->Text(), QStringLiteral("12"));
    key(field()->Editor(), Qt::Key_Return);
    // With no next control set, Return moves to the following edit; SetNextControl overrides that
    // choice.
    EXPECT_TRUE(edits[1]->Editor()->hasFocus());
    field()->SetNextControl(edits[2]);
    focus(field());
    key(field()->Editor(), Qt::Key_Return);
    EXPECT_TRUE(edits[2]->Editor()->hasFocus());
}

TEST_F(EditFixture, CheckBoxRules)
{
    field()->SetCheckVisible(true);
    field()->SetInputType(itInteger);
    int checks = 0;
    field()->OnCheck = [&](TdsCustomEdit*) { ++checks; };
    focus(field());
    typeText(field()->Editor(), QStringLiteral("5"));
    // Typing into a checkable field checks it, and Ctrl+Space unchecks it; OnCheck fires for both
    // changes.
    EXPECT_TRUE(field()->Checked());
    key(field()->Editor(), Qt::Key_Space, Qt::ControlModifier, QStringLiteral(" "));
    EXPECT_FALSE(field()->Checked());
    EXPECT_EQ(checks, 2);

    // Unchecked: neither the validator nor the empty check, only OnValidate.
    field()->SetText(QStringLiteral("abc"));
    field()->SetChecked(false);
    int validations = 0;
    field()->OnValidate = [&](TdsCustomEdit*, int&, QString&) { ++validations; };
    // Even "abc" in an integer field passes while unchecked, and the handler still runs once.
    EXPECT_EQ(field()->Validate(true), 0);
    EXPECT_EQ(validations, 1);

    field()->SetChecked(true);
    field()->SetText(QString());
    // Once checked, empty text gives vcCheckedEmpty, and "abc" gets as far as the integer check.
    EXPECT_EQ(field()->Validate(true), vcCheckedEmpty);
    EXPECT_EQ(field()->GetErrorText(), QStringLiteral("Checked but empty"));
    field()->SetText(QStringLiteral("abc"));
    EXPECT_EQ(field()->Validate(true), vcNotInteger);
}

TEST_F(EditFixture, ValidationCodesMessagesAndColours)
{
    field()->SetInputType(itInteger);
    field()->SetLabelCaption(QStringLiteral("&Amount"));
    field()->SetText(QStringLiteral("x"));
    // A lookup handler that sets result 1 makes validation report vcLookup, with "Lookup error" as
    // the label tooltip.
    field()->OnLookup = [](TdsCustomEdit*, TLookupReason, quint8& result, bool&) { result = 1; };
    field()->Lookup(lrUser);
    EXPECT_EQ(field()->Validate(true), vcLookup);
    EXPECT_EQ(field()->CaptionLabel()->toolTip(), QStringLiteral("Lookup error"));

    // Looking up again with no handler clears the lookup failure, so validation reaches the
    // integer check.
    field()->OnLookup = nullptr;
    field()->Lookup(lrUser);
    // With false, the error is also shown as a message; the calls with true show none here.
    EXPECT_EQ(field()->Validate(false), vcNotInteger);
    ASSERT_EQ(errors().size(), 1);
    // The message holds the code, the caption with its '&' as is, and the error text.
    EXPECT_EQ(errors()[0], QStringLiteral("Error 2 in field &Amount. Integer expected."));

    field()->SetText(QStringLiteral("7"));
    // A handler's vcWarning does not fail Validate(true), but it leaves ErrorCode set, paints the
    // label in error colours and uses the handler's text as the tooltip.
    field()->OnValidate = [](TdsCustomEdit*, int& status, QString& text) {
        status = vcWarning;
        text = QStringLiteral("Unusual amount");
    };
    EXPECT_EQ(field()->Validate(true), 0);
    EXPECT_EQ(field()->ErrorCode(), vcWarning);
    const QPalette pal = field()->CaptionLabel()->palette();
    EXPECT_EQ(pal.color(QPalette::Window), ToQColor(EditErrorLabelColor, pal));
    EXPECT_EQ(pal.color(QPalette::WindowText), ToQColor(EditErrorLabelFontColor, pal));
    EXPECT_EQ(field()->CaptionLabel()->toolTip(), QStringLiteral("Unusual amount"));

    HeadlessMessageBoxes().clear();
    // For a warning, Validate(false) asks a question appended to the message after CRLF. A queued
    // Yes accepts with 0, and No returns vcWarning.
    HeadlessMessageBoxes().queueAnswer(mrYes);
    EXPECT_EQ(field()->Validate(false), 0);
    ASSERT_EQ(errors().size(), 1);
    EXPECT_EQ(errors()[0],
              QStringLiteral("Error 999 in field &Amount. Unusual amount.\r\nVseeno nadaljujem?"));
    HeadlessMessageBoxes().queueAnswer(mrNo);
    EXPECT_EQ(field()->Validate(false), vcWarning);

    // Without the handler, the label goes back to normal colours and the caption, minus its '&',
    // as the tooltip.
    field()->OnValidate = nullptr;
    EXPECT_EQ(field()->Validate(true), 0);
    EXPECT_EQ(field()->CaptionLabel()->toolTip(), QStringLiteral("Amount"));
    EXPECT_NE(field()->CaptionLabel()->palette().color(QPalette::Window),
              ToQColor(EditErrorLabelColor, pal));

    // 7 lies outside 10..20, so validation gives vcOutOfRange with the bounds in the text.
    field()->SetMinValue(QStringLiteral("10"));
    field()->SetMaxValue(QStringLiteral("20"));
    EXPECT_EQ(field()->Validate(true), vcOutOfRange);
    EXPECT_EQ(field()->GetErrorText(), QStringLiteral("Not between 10 and 20"));
    // ClearError resets the code without validating again.
    field()->ClearError();
    EXPECT_EQ(field()->ErrorCode(), 0);
}

TEST_F(EditFixture, IncrementalSearchInAFixedList)
{
    qint64 now = 1000;
    // TickCount is the search clock, and each step advances it by its wait.
    field()->TickCount = [&] { return now; };
    field()->SetAllowedValues({"Alpha", "Beta", "Bravo"});
    field()->SetDropDownStyle(ddsDropDownList);
    int selects = 0;
    field()->OnSelect = [&](TdsCustomEdit*) { ++selects; };
    focus(field());
    struct Step {
        QString key;
        qint64 wait;
        QString text;
    } extended[] = {{"b", 0, "Beta"}, {"r", 100, "Bravo"}, {"x", 100, "Bravo"}, {"a", 600, "Alpha"}};
    for (const Step& s : extended) {
        now += s.wait;
        typeText(field()->Editor(), s.key);
        EXPECT_EQ(field()->Text(), s.text) << s.key.toStdString();
        EXPECT_EQ(field()->Editor()->selectedText(), s.text);
    }
    EXPECT_EQ(selects, 3);

    // Without extended search, repeating a letter cycles through the items starting with it: Beta,
    // Bravo, Beta.
    field()->SetExtendedSearch(false);
    for (const char* expected : {"Beta", "Bravo", "Beta"}) {
        typeText(field()->Editor(), QStringLiteral("b"));
        EXPECT_EQ(field()->Text(), QString::fromLatin1(expected));
    }
    // Down moves to the next item and stays put on the last one.
    key(field()->Editor(), Qt::Key_Down);
    EXPECT_EQ(field()->Text(), QStringLiteral("Bravo"));
    key(field()->Editor(), Qt::Key_Down);
    EXPECT_EQ(field()->Text(), QStringLiteral("Bravo"));
}

TEST_F(EditFixture, KeyedAllowedValues)
{
    field()->SetInputType(itInteger);
    // "key;caption" entries make the edit show captions while GetValue returns keys, and lookup
    // timing becomes on-change. The minimum compares keys, so Two (2) passes and One (1) is out of
    // range.
    field()->SetAllowedValues({"1;One", "2;Two"});
    EXPECT_EQ(field()->LookupTiming(), ltOnChange);
    field()->SetText(QStringLiteral("Two"));
    EXPECT_EQ(field()->GetValue(), QStringLiteral("2"));
    field()->SetMinValue(QStringLiteral("2"));
    EXPECT_EQ(field()->Validate(true), 0);
    field()->SetText(QStringLiteral("One"));
    EXPECT_EQ(field()->Validate(true), vcOutOfRange);

    // A typed key shows its caption as the lookup caption; an unknown key gives an empty caption.
    field()->SetLookupVisible(true);
    field()->SetText(QStringLiteral("1"));
    EXPECT_EQ(field()->LookupCaption(), QStringLiteral("One"));
    field()->SetText(QStringLiteral("3"));
    EXPECT_EQ(field()->LookupCaption(), QString());
}

TEST_F(EditFixture, LinkedEditsFollowAndLetGo)
{
    TdsEdit* a = edits[0];
    TdsEdit* b = edits[1];
    TdsEdit* c = edits[2];
    // b now follows a. Linking the same pair again throws, and so does a link from a while b links
    // it; each message names Second.
    b->SetLink(a);
    try {
        b->SetLink(a);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Second already links that edit."));
    }
    try {
        c->SetLink(b);
        a->SetLink(c);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("This edit is already linked by Second."));
    }
    // Removes c's link so that only b follows a.
    c->SetLink(nullptr);

    a->SetText(QStringLiteral("Ljubljana"));
    b->SetText(QStringLiteral("Ljubljana"));
    focus(a);
    // b copies a's typing while the two texts match; once b holds "Maribor" it no longer follows.
    typeText(a->Editor(), QStringLiteral("X"));
    EXPECT_EQ(b->Text(), QStringLiteral("LjubljanaX"));
    b->SetText(QStringLiteral("Maribor"));
    typeText(a->Editor(), QStringLiteral("Y"));
    EXPECT_EQ(b->Text(), QStringLiteral("Maribor"));

    a->SetCheckVisible(true);
    // The checked state follows the link too.
    a->SetChecked(true);
    EXPECT_TRUE(b->Checked());

    b->SetText(a->Text());
    // Unlinking frees a: later typing and checking no longer reach b, and c can then link a, which
    // a reports through LinkedBy.
    b->SetLink(nullptr);
    typeText(a->Editor(), QStringLiteral("Z"));
    EXPECT_NE(b->Text(), a->Text());
    EXPECT_FALSE(b->Checked());
    c->SetLink(a); // A is free again
    EXPECT_EQ(a->LinkedBy(), c);
}

TEST_F(EditFixture, ReadOnlyFieldIgnoresF5AndTheButton)
{
    int clicks = 0;
    // While editable, F5 triggers the button handler. Read-only gives the read-only base colour
    // and no focus, and neither F5 nor a direct button click reaches the handler.
    field()->OnButtonClick = [&](TdsCustomEdit*, bool&) { ++clicks; };
    field()->SetButtonVisible(true);
    field()->SetButtonGlyph(bgCalendar);
    EXPECT_FALSE(field()->Button()->icon().isNull());
    focus(field());
    key(field()->Editor(), Qt::Key_F5);
    EXPECT_EQ(clicks, 1);
    field()->SetReadOnly(true);
    EXPECT_EQ(field()->Editor()->palette().color(QPalette::Base),
              ToQColor(EditReadOnlyColor, field()->Editor()->palette()));
    EXPECT_EQ(field()->Editor()->focusPolicy(), Qt::NoFocus);
    key(field()->Editor(), Qt::Key_F5);
    field()->Button()->click();
    EXPECT_EQ(clicks, 1);
}

class EditSettingsTest : public EditFixture {
protected:
    // Each call opens the same file in the fixture's temporary folder.
    IniFile ini() const { return IniFile(dir.filePath(QStringLiteral("edits.ini"))); }
    QTemporaryDir dir;
};

TEST_F(EditSettingsTest, RoundTripForEveryKindOfList)
{
    TdsEdit* plain = edits[0];
    TdsEdit* fixed = edits[1];
    TdsEdit* keyed = edits[2];
    plain->SetCheckVisible(true);
    plain->SetText(QStringLiteral("Koper"));
    plain->SetChecked(false);
    fixed->SetAllowedValues({"Alpha", "Beta", "Bravo"});
    fixed->SetDropDownStyle(ddsDropDownList);
    fixed->SetText(QStringLiteral("Bravo"));
    keyed->SetAllowedValues({"1;One", "2;Two"});
    keyed->SetText(QStringLiteral("Two"));
    {
        IniFile file = ini();
        for (TdsEdit* e : edits)
            e->SaveSettings(file);
        // A keyed list saves the key "2", not the caption, under MainSettings with the object name
        // as the entry.
        EXPECT_EQ(file.readString(QStringLiteral("MainSettings"), QStringLiteral("Second")), QStringLiteral("2"));
    }
    for (TdsEdit* e : edits)
        e->SetText(QString());
    // Checking the field first shows that loading restores the saved unchecked state.
    plain->SetChecked(true);
    IniFile file = ini();
    for (TdsEdit* e : edits)
        e->LoadSettings(file);
    EXPECT_EQ(plain->Text(), QStringLiteral("Koper"));
    EXPECT_FALSE(plain->Checked());
    EXPECT_EQ(fixed->Text(), QStringLiteral("Bravo"));
    EXPECT_EQ(keyed->Text(), QStringLiteral("Two"));

    TdsEdit plainList;
    plainList.setObjectName(QStringLiteral("Cities"));
    plainList.SetAllowedValues({"Koper", "Piran"});
    IniFile cities = ini();
    // For a plain list, a loaded value matching an allowed value regardless of case takes the
    // list's spelling; a value not in the list leaves the text as it was.
    cities.writeString(QStringLiteral("MainSettings"), QStringLiteral("Cities"), QStringLiteral("PIRAN"));
    plainList.LoadSettings(cities);
    EXPECT_EQ(plainList.Text(), QStringLiteral("Piran"));
    cities.writeString(QStringLiteral("MainSettings"), QStringLiteral("Cities"), QStringLiteral("Izola"));
    plainList.LoadSettings(cities);
    EXPECT_EQ(plainList.Text(), QStringLiteral("Piran"));
}

TEST_F(EditSettingsTest, PasswordTextIsNeverWrittenNorRead)
{
    TdsEdit* password = edits[0];
    // With eoPassword the text is neither written nor read back, while the check state is still
    // saved as "<name>_checked=1".
    password->SetOptions(eoPassword);
    password->SetCheckVisible(true);
    password->SetChecked(true);
    password->SetText(QStringLiteral("secret"));
    {
        IniFile file = ini();
        password->SaveSettings(file);
    }
    QFile raw(dir.filePath(QStringLiteral("edits.ini")));
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray written = raw.readAll();
    EXPECT_FALSE(written.contains("secret"));
    EXPECT_TRUE(written.contains("First_checked=1"));

    IniFile file = ini();
    // A value planted in the file is ignored on load, and the check state still loads.
    file.writeString(QStringLiteral("MainSettings"), QStringLiteral("First"), QStringLiteral("planted"));
    password->SetText(QString());
    password->LoadSettings(file);
    EXPECT_EQ(password->Text(), QString());
    EXPECT_TRUE(password->Checked());
}

TEST(EditFields, Screenshot)
{
    QWidget form;
    form.resize(320, 440);
    auto* layout = new QVBoxLayout(&form);
    struct Kind {
        const char* caption;
        TInputType kind;
        const char* text;
    } kinds[] = {
        {"Name", itString, "Vornal"},  {"Count", itInteger, "42"},      {"Price", itFloat, "1,234.50"},
        {"Total", itCurrency, "99.90"}, {"Date", itDate, "12/14/2026"}, {"Time", itTime, "10:30"},
        {"Month", itMonth, "12/2026"},  {"File", itFile, "/tmp"},       {"Folder", itFolder, "/no/such/folder"},
    };
    TdsEdit* last = nullptr;
    for (const Kind& k : kinds) {
        auto* edit = new TdsEdit;
        edit->SetLabelCaption(QString::fromLatin1(k.caption));
        edit->SetInputType(k.kind);
        edit->SetText(QString::fromLatin1(k.text));
        edit->SetButtonVisible(k.kind == itDate || k.kind == itFile);
        edit->SetButtonGlyph(k.kind == itDate ? bgCalendar : bgLookup);
        layout->addWidget(edit);
        last = edit;
    }
    auto* checked = new TdsEdit;
    checked->SetLabelCaption(QStringLiteral("Note"));
    checked->SetCheckVisible(true);
    checked->SetChecked(true);
    layout->addWidget(checked);
    auto* colour = new TdsColorButton;
    colour->SetSelectedColor(clTeal);
    layout->addWidget(colour, 0, Qt::AlignLeft);
    layout->addStretch(1);
    showActive(&form);
    // Both validations are expected to fail, so both fields are in error when the form is grabbed.
    EXPECT_EQ(checked->Validate(true), vcCheckedEmpty);
    EXPECT_EQ(last->Validate(true), vcFolderMissing);
    // The click near the colour button's right edge opens its drop-down.
    click(colour, QPoint(colour->width() - 8, 10));
    ASSERT_TRUE(IsDropDownShown());
    QImage image = form.grab().toImage();
    QPainter p(&image);
    // The popup is positioned in global coordinates and is not in the form's grab, so it is
    // painted onto the image at its position mapped into form coordinates.
    p.drawPixmap(form.mapFromGlobal(DropDown()->pos()), DropDown()->grab());
    p.end();
    CloseDropDown();
    EXPECT_TRUE(image.save(screenshotPath(QStringLiteral("edit-fields.png"))));
}

} // namespace
} // namespace vornal
