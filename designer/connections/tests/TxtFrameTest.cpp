// The text-file driver's frame with the text import wizard, driven page by
// page as a user would on Qt's offscreen platform: the table the frame makes
// is then read through the driver and compared with the file.
#include "CodePage.h"
#include "ConnectionTXT.h"
#include "ConnectionTXTFrame.h"
#include "DriverTestSupport.h"
#include "FrameTestFixtures.h"
#include "FTxtWizard.h"
#include "FTxtWizardAdvanced.h"
#include "dsMsgBox.h"
#include "dsTxtWizard.h"
#include "TxtDriverTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace vornal;
using namespace vornal::test;

namespace {

// Binds the folder fixture to the text driver, its frame and the text import wizard. Each test
// gets a fresh temporary folder that the driver's Database points at.
class TxtFrameTest : public TFolderFrameFixture<TConnectionTXT, TConnectionTXTFrame, TTxtImportWizardForm> {
protected:
    // Adds the file of that name in the folder.
    bool Add(const QString& name, const std::function<void(TTxtImportWizardForm&)>& script)
    {
        // Names are relative to the fixture folder. The shown flag of the base Add is not exposed
        // here, so tests that need it call TFolderFrameFixture::Add directly.
        return TFolderFrameFixture::Add(folder + name, script);
    }

    // Column titles from the preview's rules, in column order. This is where header names and
    // typed field names show up.
    static QStringList ColumnNames(const TTxtImportWizardForm& wizard)
    {
        QStringList names;
        for (const TTxtColumn& column : wizard.Preview->Rules.Columns)
            names << column.Name;
        return names;
    }

    // A click in the preview's body at a character position.
    static void ClickAt(TTxtWizard& preview, int x)
    {
        // Position x is in pixels; callers pass a character position times CharWidth, with an
        // offset inside the cell. The y value is 5 pixels below HeaderHeight, so the press lands
        // in the body rather than the header. For a column starting at character 10 with a
        // character width of 7, (10 + 1) * 7 = 77 falls inside character 11.
        const QPointF at(x, preview.HeaderHeight() + 5);
        QMouseEvent press(QEvent::MouseButtonPress, at, preview.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        // Only a press is sent, with no release or move; the preview reacts to the press alone.
        QApplication::sendEvent(&preview, &press);
    }

    // Keys only, each to the widget that has the window's focus.
    static void Press(QWidget& window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, int times = 1)
    {
        // Each click goes to whichever widget has focus at that moment, so focus moves made by
        // earlier keys apply to later ones, as they would for a user. When nothing has focus, the
        // click goes to the window itself.
        for (int i = 0; i < times; ++i)
            QTest::keyClick(window.focusWidget() ? window.focusWidget() : &window, key, modifiers);
    }
    // Tab until the preview has the focus; false when it is not in the tab order.
    static bool TabToPreview(TTxtImportWizardForm& wizard)
    {
        // Eight tabs are enough to reach the preview from any control on the page. Returning false
        // lets the caller fail with a message instead of typing into the wrong widget.
        for (int i = 0; i < 8 && wizard.focusWidget() != wizard.Preview; ++i)
            Press(wizard, Qt::Key_Tab);
        return wizard.focusWidget() == wizard.Preview;
    }
    static void Activate(QWidget& window)
    {
        // Both calls make the wizard the active window on the offscreen platform, so the key
        // presses and Alt shortcuts that follow reach it.
        window.activateWindow();
        QApplication::setActiveWindow(&window);
    }

    // The table through the driver, every column of every row.
    QStringList ReadThroughDriver(const QString& table)
    {
        // Disconnects first, so each read opens its query on the driver as it stands after the
        // frame's changes.
        driver.Disconnect();
        std::unique_ptr<TQueryDataSet> query = driver.OpenQuery(driver.GetPreviewSQL(table), {});
        query->Open();
        // Rows come back as their cells joined by "|", which is the form the expectations use.
        return TxtRows(*query);
    }
};

// A header line of quoted names, a comma inside quotes, and doubled quotes inside a quoted cell.
// The file is walked through all three pages, changing type, name, size and advanced options on
// the way.
TEST_F(TxtFrameTest, ACsvFileWithQuotedNamesAndAQuotedDelimiter)
{
    Write("orders.csv", "\"Id\",\"Customer\",\"Note\"\r\n"
                        "1,\"Smith, John\",first\r\n"
                        "2,Brown,\"say \"\"hi\"\"\"\r\n");
    const bool finished = Add("orders.csv", [&](TTxtImportWizardForm& wizard) {
        EXPECT_EQ(wizard.windowTitle(), "Text import wizard (step 1 of 3)");
        EXPECT_EQ(wizard.lblInfo->text(), " Choose the file type that best describes your data");
        EXPECT_TRUE(wizard.rbDelimited->isChecked()) << "the quoted comma does not count";
        EXPECT_EQ(wizard.cbEncoding->currentText(), ProcessCodePage()) << "plain ASCII";
        EXPECT_EQ(wizard.Preview->Mode(), twmPreview);
        // Marks the first line as titles. Afterwards the column names come from it, and the
        // table's Options hold tfoHeader.
        wizard.cbHeader->click();
        wizard.btnNext->click();

        EXPECT_EQ(wizard.lblInfo->text(), " Set delimiter");
        EXPECT_TRUE(wizard.pDelimited->isVisible());
        EXPECT_FALSE(wizard.pFixed->isVisible());
        EXPECT_TRUE(wizard.rbComma->isChecked());
        EXPECT_FALSE(wizard.eDelimiter->isEnabled());
        // Tab finds no delimiter, so the lines stay one column. Comma then brings back three
        // columns with CSV quoting on.
        wizard.rbTab->click();
        EXPECT_EQ(wizard.Preview->Rules.Columns.size(), 1) << "no tab in the lines";
        wizard.rbComma->click();
        EXPECT_TRUE(wizard.GetCsvFormat());
        EXPECT_EQ(wizard.Preview->Mode(), twmDelimited);
        EXPECT_EQ(ColumnNames(wizard), QStringList({"Id", "Customer", "Note"}));
        // CSV rules drop the enclosing quotes and turn each doubled quote into one quote.
        EXPECT_EQ(wizard.Preview->Rules.CellTexts(0), QStringList({"1", "Smith, John", "first"}));
        EXPECT_EQ(wizard.Preview->Rules.CellTexts(1), QStringList({"2", "Brown", "say \"hi\""}));
        wizard.btnNext->click();

        EXPECT_EQ(wizard.GetPageNo(), 3);
        EXPECT_EQ(wizard.Preview->Mode(), twmDelimitedColumns);
        EXPECT_EQ(wizard.eFieldName->text(), "Id");
        EXPECT_EQ(wizard.eDataType->currentText(), "Text");
        EXPECT_TRUE(wizard.eSize->isVisible());
        // Index 1 is the integer type: the table's first field ends up tdtInteger. Size controls
        // are shown only for Text.
        wizard.eDataType->setCurrentIndex(1);
        EXPECT_FALSE(wizard.eSize->isVisible()) << "only Text has a size";
        EXPECT_FALSE(wizard.lblSize->isVisible());

        const TTxtWizard& preview = *wizard.Preview;
        // A click one character past column 2's start selects column 2 and loads its name into the
        // edit.
        ClickAt(*wizard.Preview, (preview.Rules.ColumnStart(2) + 1) * preview.CharWidth());
        EXPECT_EQ(preview.ActiveColumn(), 2);
        EXPECT_EQ(wizard.eFieldName->text(), "Note");
        wizard.eFieldName->setText("Remark");
        // Replacing ShowAdvanced lets the test set options on the form without showing it.
        // Returning true counts as the user accepting the form.
        wizard.ShowAdvanced = [](TTxtImportWizardAdvancedForm& form) {
            EXPECT_TRUE(form.eCsvFormat->isChecked()) << "Comma keeps CSV on";
            form.eTrimStr->setChecked(true);
            form.eDecimalSep->setText(".");
            form.eFloatFormat->setText("0.0");
            return true;
        };
        wizard.btnAdvanced->click();
        EXPECT_EQ(ColumnNames(wizard), QStringList({"Id", "Customer", "Remark"})) << "the typed name stays";
        EXPECT_EQ(preview.Rules.Columns[0].DataType, 1);
        EXPECT_TRUE(wizard.TrimStrings);

        const int width = preview.Rules.Columns[2].Width;
        // "0" is outside 1..65535, so the edit is reset to the current width. "x" changes nothing,
        // and "30" sets the width.
        wizard.eSize->setText("0");
        EXPECT_EQ(wizard.eSize->text(), QString::number(width)) << "a size outside 1..65535 restores the width";
        wizard.eSize->setText("x");
        EXPECT_EQ(preview.Rules.Columns[2].Width, width);
        wizard.eSize->setText("30");
        EXPECT_EQ(preview.Rules.Columns[2].Width, 30);
        wizard.btnNext->click();
    });
    ASSERT_TRUE(finished);
    ASSERT_EQ(driver.Tables()->Count(), 1);
    EXPECT_EQ(frame->eTables->count(), 1);
    EXPECT_EQ(frame->eTables->item(0)->text(), "orders");
    const TTxtTable& table = *driver.Tables()->Items(0);
    EXPECT_EQ(table.FileName, "orders.csv");
    EXPECT_EQ(table.FileType, tftDelimiter);
    EXPECT_EQ(table.Delimiter, u',');
    EXPECT_TRUE(table.CsvFormat);
    EXPECT_TRUE(table.TrimStrings);
    EXPECT_EQ(table.Options, TTxtFileOptions{tfoHeader});
    EXPECT_EQ(table.DecimalSeparator, u'.');
    EXPECT_EQ(table.FloatFormat, "0.0");
    // An empty Encoding stands for the process code page that the wizard proposed for plain ASCII.
    EXPECT_EQ(table.Encoding, "") << "the process code page is the default";
    ASSERT_EQ(table.Fields()->Count(), 3);
    EXPECT_EQ(table.Fields()->Items(0)->DataType(), tdtInteger);
    EXPECT_EQ(table.Fields()->Items(2)->FieldName(), "Remark");
    EXPECT_EQ(table.Fields()->Items(2)->Size(), 30);
    // The stored definition reads the quoted cells back exactly as the preview showed them.
    EXPECT_EQ(ReadThroughDriver("orders"), QStringList({"1|Smith, John|first", "2|Brown|say \"hi\""}));
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();
}

// The wizard reads a file by its byte-order mark, else as UTF-8 when it is
// valid UTF-8 beyond ASCII, else in the process code page, and shows which.
TEST_F(TxtFrameTest, TheWizardProposesTheEncodingAndTheTableKeepsIt)
{
    // Every case holds the same tab-delimited text with non-ASCII letters, written with a
    // different byte-order mark or in a different encoding. The Windows-1252 bytes are not valid
    // UTF-8, so that file falls back to the process code page.
    const QString text = QString::fromUtf8("id\tname\r\n1\tZoë\r\n2\tÅsa\r\n");
    const struct {
        const char* file;
        QByteArray bytes;
        QString shown;
    } cases[] = {
        {"bom8.txt", "\xEF\xBB\xBF" + text.toUtf8(), "UTF-8"},
        {"utf8.txt", text.toUtf8(), "UTF-8"},
        {"le.txt", "\xFF\xFE" + QStringEncoder(QStringConverter::Utf16LE)(text), "UTF-16LE"},
        {"be.txt", "\xFE\xFF" + QStringEncoder(QStringConverter::Utf16BE)(text), "UTF-16BE"},
        {"cp1252.txt", EncodeText(text, "WINDOWS-1252"), ProcessCodePage()},
    };
    for (const auto& c : cases) {
        Write(c.file, c.bytes);
        const bool finished = Add(c.file, [&](TTxtImportWizardForm& wizard) {
            EXPECT_EQ(wizard.cbEncoding->currentText(), c.shown) << c.file;
            EXPECT_TRUE(wizard.rbDelimited->isChecked()) << c.file;
            EXPECT_EQ(wizard.Preview->Rules.Lines, QStringList({"id\tname", QString::fromUtf8("1\tZoë"),
                                                               QString::fromUtf8("2\tÅsa")}))
                << c.file;
            wizard.cbHeader->click();
            wizard.btnNext->click();
            EXPECT_TRUE(wizard.rbTab->isChecked()) << c.file;
            wizard.btnNext->click();
            wizard.btnNext->click();
        });
        ASSERT_TRUE(finished) << c.file;
        // Tables accumulate across the loop, so the case just added is the last one.
        const TTxtTable& table = *driver.Tables()->Items(driver.Tables()->Count() - 1);
        // The table stores an empty Encoding when the process code page was proposed, and the
        // shown name otherwise.
        EXPECT_EQ(table.Encoding, c.shown == ProcessCodePage() ? QString() : c.shown) << c.file;
        // The table name is the file name up to its first dot, for example "bom8.txt" gives
        // "bom8".
        const QString name = QString(c.file).section(u'.', 0, 0);
        EXPECT_EQ(ReadThroughDriver(name), QStringList({"1|" + QString::fromUtf8("Zoë"), "2|" + QString::fromUtf8("Åsa")}))
            << c.file;
    }

    // Another encoding chosen reads the file again in it.
    Write("again.txt", text.toUtf8());
    // setCurrentText alone does not emit activated, so the test emits it as a user's choice would.
    // Reading the UTF-8 file in the process code page turns the two bytes of "ë" into two
    // characters. Cancel makes Add return false.
    EXPECT_FALSE(Add("again.txt", [&](TTxtImportWizardForm& wizard) {
        wizard.cbEncoding->setCurrentText(ProcessCodePage());
        emit wizard.cbEncoding->activated(wizard.cbEncoding->currentIndex());
        EXPECT_EQ(wizard.Preview->Rules.Lines.value(1), QString::fromUtf8("1\tZoÃ«"));
        wizard.btnCancel->click();
    }));
}

// Columns are as wide as their titles at least; a file added again under a
// name already defined replaces the first definition when the user agrees.
TEST_F(TxtFrameTest, TitlesKeepTheirWidthAndASecondTableOfANameReplacesTheFirst)
{
    // The first column's width 2 comes from the data "22". The second column's width 11 comes from
    // its title "description", which is longer than "ab".
    Write("codes.csv", "id;description\r\n1;ab\r\n22;c\r\n");
    // Defines the same file with a different first field name each time. Page 3 opens with column
    // 0 selected, so the typed name goes to the first field.
    const auto define = [&](const QString& firstName) {
        return Add("codes.csv", [&](TTxtImportWizardForm& wizard) {
            wizard.cbHeader->click();
            wizard.btnNext->click();
            EXPECT_EQ(ColumnNames(wizard), QStringList({"id", "description"}));
            EXPECT_EQ(wizard.Preview->Rules.Columns[0].Width, 2);
            EXPECT_EQ(wizard.Preview->Rules.Columns[1].Width, 11) << "the title is wider than the data";
            wizard.btnNext->click();
            wizard.eFieldName->setText(firstName);
            wizard.btnNext->click();
        });
    };
    ASSERT_TRUE(define("code"));
    ASSERT_EQ(driver.Tables()->Count(), 1);
    EXPECT_EQ(driver.Tables()->Items(0)->Fields()->Items(1)->Size(), 11);

    bool shown = false;
    HeadlessMessageBoxes().clear();
    // The answer is queued before the add. No keeps the existing table and the wizard is never
    // shown, so the base Add returns false and reports shown as false.
    HeadlessMessageBoxes().queueAnswer(mrNo);
    EXPECT_FALSE(TFolderFrameFixture::Add(folder + "codes.csv", [](TTxtImportWizardForm&) {}, &shown));
    EXPECT_FALSE(shown) << "no second definition unless the first goes";
    EXPECT_EQ(Messages(), QStringList{"A table named codes is defined already. Replace its definition?"});
    ASSERT_EQ(driver.Tables()->Count(), 1);

    // Yes replaces the definition in place, so there is still one table and one list entry, now
    // with the first field named "key".
    HeadlessMessageBoxes().queueAnswer(mrYes);
    ASSERT_TRUE(define("key"));
    ASSERT_EQ(driver.Tables()->Count(), 1);
    EXPECT_EQ(frame->eTables->count(), 1);
    EXPECT_EQ(driver.Tables()->Items(0)->Fields()->Items(0)->FieldName(), "key");
    EXPECT_EQ(ReadThroughDriver("codes"), QStringList({"1|ab", "22|c"}));
}

TEST_F(TxtFrameTest, ATabFileAndTheOtherDelimiter)
{
    Write("stock.txt", "name\tqty\tprice\r\nApple\t3\t1.5\r\nPear\t12\t0.25\r\n");
    const bool finished = Add("stock.txt", [&](TTxtImportWizardForm& wizard) {
        EXPECT_TRUE(wizard.rbDelimited->isChecked());
        wizard.cbHeader->click();
        wizard.btnNext->click();
        EXPECT_TRUE(wizard.rbTab->isChecked());
        EXPECT_EQ(ColumnNames(wizard), QStringList({"name", "qty", "price"}));

        // Other with an empty edit leaves nothing to go on with.
        wizard.rbOther->click();
        EXPECT_TRUE(wizard.eDelimiter->isEnabled());
        EXPECT_EQ(wizard.Preview->Mode(), twmPreview);
        wizard.btnNext->click();
        EXPECT_EQ(wizard.GetPageNo(), 2);
        EXPECT_EQ(Messages(), QStringList{"Choose a delimiter that divides the lines into columns."});
        wizard.eDelimiter->setText("\t");
        EXPECT_EQ(wizard.Preview->Mode(), twmDelimited);
        EXPECT_EQ(wizard.Preview->Rules.CellTexts(1), QStringList({"Pear", "12", "0.25"}));

        // CSV switched on in the advanced settings goes off again with Tab.
        wizard.ShowAdvanced = [](TTxtImportWizardAdvancedForm& form) {
            form.eCsvFormat->setChecked(true);
            form.eDecimalSep->setText(".");
            return true;
        };
        wizard.btnAdvanced->click();
        EXPECT_TRUE(wizard.GetCsvFormat());
        wizard.rbTab->click();
        EXPECT_FALSE(wizard.GetCsvFormat()) << "Tab turns CSV off";
        wizard.btnNext->click();
        // Sets types per column: index 0 for column 0, then after clicks, index 1 for column 1 and
        // index 3 for column 2.
        wizard.eDataType->setCurrentIndex(0);
        ClickAt(*wizard.Preview, (wizard.Preview->Rules.ColumnStart(1) + 1) * wizard.Preview->CharWidth());
        wizard.eDataType->setCurrentIndex(1);
        ClickAt(*wizard.Preview, (wizard.Preview->Rules.ColumnStart(2) + 1) * wizard.Preview->CharWidth());
        wizard.eDataType->setCurrentIndex(3); // Currency
        wizard.btnNext->click();
    });
    ASSERT_TRUE(finished);
    const TTxtTable& table = *driver.Tables()->Items(0);
    EXPECT_EQ(table.Delimiter, u'\t');
    EXPECT_FALSE(table.CsvFormat);
    EXPECT_EQ(table.Fields()->Items(2)->DataType(), tdtFloat) << "Currency is stored as a float column";
    EXPECT_EQ(ReadThroughDriver("stock"), QStringList({"Apple|3|1.5", "Pear|12|0.25"}));
    // A Currency column is stored as tdtFloat, and a query over it reports ftFloat.
    std::unique_ptr<TQueryDataSet> query = driver.OpenQuery("SELECT price FROM stock", {});
    query->Open();
    EXPECT_EQ(query->Fields()[0]->DataType(), ftFloat);
}

TEST_F(TxtFrameTest, AFixedWidthFileWithRulerClicks)
{
    // The aligned columns make the wizard propose fixed width, with one guessed break at position
    // 5 between "Code " and "Name".
    Write("fixed.txt", "Code Name   Qty\r\nA1   Apple    3\r\nB22  Pear    12\r\n");
    const bool finished = Add("fixed.txt", [&](TTxtImportWizardForm& wizard) {
        EXPECT_TRUE(wizard.rbFixed->isChecked());
        wizard.cbHeader->click();
        wizard.btnNext->click();
        EXPECT_EQ(wizard.lblInfo->text(), " Set field widths");
        EXPECT_TRUE(wizard.pFixed->isVisible());
        TTxtWizard& preview = *wizard.Preview;
        EXPECT_EQ(preview.Mode(), twmBreaks);
        const int cw = preview.CharWidth();
        std::vector<bool> guessed(15, false);
        guessed[5] = true;
        EXPECT_EQ(preview.Rules.Breaks, guessed);
        // Past the middle of cell 11 means position 12; twice at 13 adds and removes.
        ClickAt(preview, 11 * cw + cw - 1);
        ClickAt(preview, 13 * cw);
        ClickAt(preview, 13 * cw + 1);
        ClickAt(preview, 40 * cw);
        guessed[12] = true;
        EXPECT_EQ(preview.Rules.Breaks, guessed);
        wizard.btnNext->click();

        EXPECT_EQ(preview.Mode(), twmFixedColumns);
        // Breaks at 5 and 12 cut "Code Name   Qty" into characters 0-4, 5-11 and 12-14, padding
        // spaces included.
        EXPECT_EQ(ColumnNames(wizard), QStringList({"Code ", "Name   ", "Qty"}));
        EXPECT_EQ(preview.Rules.CellTexts(1), QStringList({"B22  ", "Pear   ", " 12"}));
        wizard.eFieldName->setText("Code");
        // A click at character 6 selects the column spanning 5-11, and a click at 13 selects the
        // one spanning 12-14.
        ClickAt(preview, 6 * cw);
        wizard.eFieldName->setText("Name");
        ClickAt(preview, 13 * cw);
        wizard.eDataType->setCurrentIndex(1);
        // Back to the ruler and forth again keeps what was set.
        wizard.btnPrevious->click();
        EXPECT_EQ(preview.Mode(), twmBreaks);
        wizard.btnNext->click();
        EXPECT_EQ(ColumnNames(wizard), QStringList({"Code", "Name", "Qty"}));
        wizard.btnNext->click();
    });
    ASSERT_TRUE(finished);
    const TTxtTable& table = *driver.Tables()->Items(0);
    EXPECT_EQ(table.FileType, tftFixed);
    // A fixed-width table stores no delimiter, as QChar(0).
    EXPECT_EQ(table.Delimiter, QChar(0));
    // The driver returns values without the padding spaces that the preview cells showed.
    EXPECT_EQ(ReadThroughDriver("fixed"), QStringList({"A1|Apple|3", "B22|Pear|12"}));
}

TEST_F(TxtFrameTest, KeysAloneNameAndTypeColumnsAndSetBreaks)
{
    Write("keys.txt", "x;2;3.5\r\ny;5;6.25\r\n");
    // Works by keys alone: Alt+N for next, Alt+M for the name, Alt+T for the type, and Alt+F to
    // finish. Each page change is awaited for up to 10 seconds.
    ASSERT_TRUE(Add("keys.txt", [&](TTxtImportWizardForm& wizard) {
        Activate(wizard);
        Press(wizard, Qt::Key_N, Qt::AltModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return wizard.GetPageNo() == 2; }, 10000));
        ASSERT_TRUE(wizard.rbSemicolon->isChecked());
        Press(wizard, Qt::Key_N, Qt::AltModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return wizard.GetPageNo() == 3; }, 10000));
        const struct {
            const char* name;
            int typeSteps; // down from Text
        } columns[] = {{"Second", 1}, {"Third", 2}};
        // Right moves the active column by one from where the previous pass left it, so the first
        // pass names column 1 and the second names column 2. The down steps choose types counted
        // from Text.
        for (const auto& column : columns) {
            ASSERT_TRUE(TabToPreview(wizard)) << column.name;
            Press(wizard, Qt::Key_Right);
            Press(wizard, Qt::Key_M, Qt::AltModifier);
            ASSERT_EQ(wizard.focusWidget(), wizard.eFieldName);
            QTest::keyClicks(wizard.eFieldName, QString::fromLatin1(column.name));
            Press(wizard, Qt::Key_T, Qt::AltModifier);
            ASSERT_EQ(wizard.focusWidget(), wizard.eDataType);
            Press(wizard, Qt::Key_Down, Qt::NoModifier, column.typeSteps);
        }
        Press(wizard, Qt::Key_F, Qt::AltModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !wizard.isVisible(); }, 10000));
    }));
    const TTxtFields& fields = *driver.Tables()->Items(0)->Fields();
    ASSERT_EQ(fields.Count(), 3);
    EXPECT_EQ(fields.Items(1)->FieldName(), "Second");
    EXPECT_EQ(fields.Items(2)->FieldName(), "Third");
    std::unique_ptr<TQueryDataSet> query = driver.OpenQuery("SELECT Second, Third FROM keys", {});
    query->Open();
    // The type one step below Text comes out as ftLargeint, and two steps down gives ftFloat.
    EXPECT_EQ(query->Fields()[0]->DataType(), ftLargeint);
    EXPECT_EQ(query->Fields()[1]->DataType(), ftFloat);
    EXPECT_EQ(ReadThroughDriver("keys"), QStringList({"x|2|3.5", "y|5|6.25"}));

    // A file with no spaces gets fixed width with no guessed breaks. The key presses alone leave
    // breaks at 5 and 10; the last two spaces set one break and clear it again.
    Write("ruler.txt", "AAAAABBBBBCCCCC\r\nDDDDDEEEEEFFFFF\r\n");
    ASSERT_TRUE(Add("ruler.txt", [&](TTxtImportWizardForm& wizard) {
        Activate(wizard);
        ASSERT_TRUE(wizard.rbFixed->isChecked());
        Press(wizard, Qt::Key_N, Qt::AltModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return wizard.GetPageNo() == 2; }, 10000));
        TTxtWizard& preview = *wizard.Preview;
        ASSERT_EQ(preview.Mode(), twmBreaks);
        ASSERT_TRUE(TabToPreview(wizard));
        Press(wizard, Qt::Key_Home);
        Press(wizard, Qt::Key_Right, Qt::NoModifier, 4);
        Press(wizard, Qt::Key_Space);
        Press(wizard, Qt::Key_Right, Qt::NoModifier, 5);
        Press(wizard, Qt::Key_Space);
        Press(wizard, Qt::Key_Right, Qt::NoModifier, 2);
        Press(wizard, Qt::Key_Space);
        Press(wizard, Qt::Key_Space); // on and off again
        // Ctrl and the arrows go from break to break.
        Press(wizard, Qt::Key_Home);
        Press(wizard, Qt::Key_Right, Qt::ControlModifier);
        EXPECT_EQ(preview.Caret(), 5);
        Press(wizard, Qt::Key_Right, Qt::ControlModifier, 2);
        // Ctrl+Right stops at the last break, so two more presses from 5 end at 10.
        EXPECT_EQ(preview.Caret(), 10) << "no break after the last";
        Press(wizard, Qt::Key_N, Qt::AltModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return wizard.GetPageNo() == 3; }, 10000));
        EXPECT_EQ(preview.Rules.CellTexts(0), QStringList({"AAAAA", "BBBBB", "CCCCC"}));
        Press(wizard, Qt::Key_F, Qt::AltModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !wizard.isVisible(); }, 10000));
    }));
    EXPECT_EQ(ReadThroughDriver("ruler"), QStringList({"AAAAA|BBBBB|CCCCC", "DDDDD|EEEEE|FFFFF"}));
}

// With the folder edit cleared, the chooser gets an empty start. After the add, the frame fills
// the edit with the chosen file's folder, and the wizard's parent is the frame. Three Next clicks
// pass all three pages and finish.
TEST_F(TxtFrameTest, AnEmptyFolderIsTheAddedFilesAndTheWizardBelongsToTheFrame)
{
    Write("codes.csv", "Code,Name\r\nA,Apple\r\n");
    frame->eDatabase->clear();
    QString start = QStringLiteral("unset");
    frame->ChooseFile = [&](QWidget*, const QString& startFolder) {
        start = startFolder;
        return folder + "codes.csv";
    };
    QWidget* owner = nullptr;
    frame->ShowWizard = [&](TTxtImportWizardForm& wizard) {
        owner = wizard.parentWidget();
        wizard.show();
        wizard.btnNext->click();
        wizard.btnNext->click();
        wizard.btnNext->click();
        return wizard.result() == QDialog::Accepted;
    };
    frame->btnAdd->click();
    EXPECT_EQ(start, "") << "no folder typed: the dialog's own start";
    EXPECT_TRUE(Messages().isEmpty());
    EXPECT_EQ(frame->eDatabase->text(), folder);
    EXPECT_EQ(owner, frame.get());
    EXPECT_EQ(frame->eTables->count(), 1);

    // A typed folder is where the chooser starts, and a file elsewhere is refused.
    QTemporaryDir elsewhere;
    QFile::copy(folder + "codes.csv", elsewhere.filePath("other.csv"));
    frame->ChooseFile = [&](QWidget*, const QString& startFolder) {
        start = startFolder;
        return elsewhere.filePath("other.csv");
    };
    frame->btnAdd->click();
    EXPECT_EQ(QDir(start), QDir(folder));
    EXPECT_EQ(Messages(), QStringList{"Table must be in the same folder as defined for a database."});
    EXPECT_EQ(frame->eTables->count(), 1);
}

// Each wizard here is cancelled, or cannot finish, so Add returns false. The grab calls paint the
// widgets offscreen, so painting an empty, binary or very wide preview is exercised too.
TEST_F(TxtFrameTest, EmptyBinaryAndHugeFilesNeverCrashTheWizard)
{
    Write("empty.txt", "");
    EXPECT_FALSE(Add("empty.txt", [&](TTxtImportWizardForm& wizard) {
        EXPECT_TRUE(wizard.Preview->Rules.Lines.isEmpty());
        // With no lines, the second Next is refused with a message and the page stays at 2.
        wizard.btnNext->click();
        wizard.btnNext->click();
        EXPECT_EQ(wizard.GetPageNo(), 2) << "no columns to define";
        wizard.grab();
        wizard.btnCancel->click();
    }));
    EXPECT_EQ(Messages(), QStringList{"The file has no text to divide into columns."});
    EXPECT_EQ(driver.Tables()->Count(), 0);

    Write("binary.txt", QByteArray("a;b;c;d\r\n") + QByteArray(5, '\0') + QByteArray("\xff\xfe\x01garbage"));
    EXPECT_FALSE(Add("binary.txt", [&](TTxtImportWizardForm& wizard) {
        // Only the text line before the NUL bytes reaches the preview.
        EXPECT_EQ(wizard.Preview->Rules.Lines, QStringList{"a;b;c;d"});
        EXPECT_TRUE(wizard.rbDelimited->isChecked());
        wizard.btnNext->click();
        EXPECT_TRUE(wizard.rbSemicolon->isChecked());
        wizard.Preview->grab();
        wizard.btnCancel->click();
    }));

    QByteArray huge(1 << 20, 'x');
    Write("huge.txt", huge + "\r\nshort\r\n");
    EXPECT_FALSE(Add("huge.txt", [&](TTxtImportWizardForm& wizard) {
        wizard.btnNext->click();
        TTxtWizard& preview = *wizard.Preview;
        EXPECT_EQ(preview.Rules.PreviewWidth, 1 << 20);
        ASSERT_TRUE(wizard.FHorzBar->isEnabled());
        // The scrollbar maximum is the line width minus the characters the preview can show. For a
        // 800-pixel preview with an 8-pixel character width, that is 1048576 - 100 = 1048476.
        EXPECT_EQ(wizard.FHorzBar->maximum(), (1 << 20) - preview.width() / preview.CharWidth());
        wizard.FHorzBar->setValue(wizard.FHorzBar->maximum());
        EXPECT_EQ(preview.HorzOffset(), wizard.FHorzBar->maximum());
        // A click is counted from the scroll offset, so the break lands at HorzOffset() + 3. The
        // one break splits the long line into two columns.
        ClickAt(preview, 3 * preview.CharWidth());
        EXPECT_TRUE(preview.Rules.Breaks[size_t(preview.HorzOffset() + 3)]);
        preview.grab();
        wizard.btnNext->click();
        EXPECT_EQ(preview.Rules.Columns.size(), 2);
        preview.grab();
        wizard.btnCancel->click();
    }));

    // A file that cannot be read gives a message and an empty preview.
    EXPECT_FALSE(Add("missing.txt", [&](TTxtImportWizardForm& wizard) {
        EXPECT_TRUE(wizard.Preview->Rules.Lines.isEmpty());
        wizard.btnCancel->click();
    }));
    EXPECT_TRUE(Messages().last().startsWith("Cannot read file \"" + folder + "missing.txt\"")) << Messages().last().toStdString();
}

// Files outside the folder are refused, including a folder whose name differs only in letter case.
// An empty chooser result adds nothing. Deleting asks first, and the folder button stores the
// picked folder with a trailing "/".
TEST_F(TxtFrameTest, OnlyFilesOfTheFolderAreAddedAndDeleteAsks)
{
    QTemporaryDir other;
    const auto choose = [&](const QString& file) {
        frame->ChooseFile = [file](QWidget*, const QString&) { return file; };
    };
    bool shown = false;
    // The assignment returns true, so the wizard counts as finished without any page being
    // visited.
    frame->ShowWizard = [&](TTxtImportWizardForm&) { return shown = true; };
    choose(other.path() + "/x.txt");
    frame->btnAdd->click();
    // Letter case counts in folder names.
    ASSERT_TRUE(QDir(folder).mkpath("data") && QDir(folder).mkpath("Data"));
    frame->eDatabase->setText(folder + "data/");
    choose(folder + "Data/x.txt");
    frame->btnAdd->click();
    EXPECT_FALSE(shown);
    EXPECT_EQ(Messages(), QStringList(2, "Table must be in the same folder as defined for a database."));
    EXPECT_EQ(driver.Tables()->Count(), 0);

    // The same folder written otherwise is the same folder; a cancelled chooser does nothing.
    Write("data/x.txt", "a;b;c;d\r\n");
    // "data/../data" names the fixture's data folder, so the file is accepted and its table stores
    // the bare file name "x.txt".
    choose(folder + "data/../data/x.txt");
    frame->btnAdd->click();
    EXPECT_TRUE(shown);
    choose(QString());
    frame->btnAdd->click();
    ASSERT_EQ(driver.Tables()->Count(), 1);
    EXPECT_EQ(driver.Tables()->Items(0)->FileName, "x.txt");

    HeadlessMessageBoxes().clear();
    frame->eTables->setCurrentRow(0);
    // No keeps the selected table; Yes removes it from the driver and from the list.
    HeadlessMessageBoxes().queueAnswer(mrNo);
    frame->btnDelete->click();
    EXPECT_EQ(driver.Tables()->Count(), 1);
    HeadlessMessageBoxes().queueAnswer(mrYes);
    frame->btnDelete->click();
    EXPECT_EQ(driver.Tables()->Count(), 0);
    EXPECT_EQ(frame->eTables->count(), 0);
    EXPECT_EQ(Messages(), QStringList(2, "Delete selected table?"));

    // The folder dialog starts at the typed folder and gives it back with a trailing "/".
    HeadlessMessageBoxes().queueFolder(folder + "data");
    frame->btnDatabaseName->click();
    EXPECT_EQ(frame->eDatabase->text(), folder + "data/");
    // Text that is not a folder path is stored in Database exactly as typed.
    frame->eDatabase->setText("%Data%");
    driver.ReadFromFrame(*frame);
    EXPECT_EQ(driver.Database, "%Data%");
}

} // namespace
