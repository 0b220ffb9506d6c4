// The grid wizard: the column rows from the stored columns, the Visible
// chooser, the colour rows and the columns Finish builds from the preview.
#include "CalculatedFields.h"
#include "DashboardGrid.h"
#include "DashboardPanel.h"
#include "FCalculatedField.h"
#include "FWizardGrid.h"
#include "ItemEditors.h"
#include "ItemWizardFixture.h"
#include "WebDashboardGrid.h"
#include "WebDashboards.h"
#include "dsColorButton.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QTableWidget>

namespace vornal::desktop {
namespace {

// Fixture helpers that read the wizard's column table as text and print a column list as one line
// per column, so whole column sets can be compared as strings.
class GridWizard : public test::ItemWizardFixture {
protected:
    // Stored columns for every field of t: captions, formats, widths,
    // colours; "name" hidden.
    static void StoreColumns(TGridColumns& columns)
    {
        // One stored column's settings, listed in the order the TGridColumn setters are called
        // below.
        struct Stored {
            const char* field;
            const char* caption;
            const char* format;
            int width;
            TAlignment alignment;
            TColor color;
            TColor titleColor;
            bool visible;
        };
        // The five fields of table t in table order. "big" has a cell colour, "price" and "sold"
        // have title colours, and only "name" is hidden, so each setting differs from the defaults
        // somewhere.
        const Stored stored[] = {
            {"id", "No.", "", 40, taRightJustify, clNone, clNone, true},
            {"big", "Big", "#,##0", 120, taRightJustify, clYellow, clNone, true},
            {"price", "Price", "0.000", 90, taRightJustify, clNone, clBlue, true},
            {"name", "Name", "", 150, taLeftJustify, clNone, clNone, false},
            {"sold", "Sold", "yyyy/mm/dd", 100, taLeftJustify, clRed, clGreen, true},
        };
        // Columns are added in array order, so the wizard's rows 1 to 5 and the result's items 0
        // to 4 follow this order.
        for (const Stored& s : stored) {
            TGridColumn* column = columns.Add();
            column->SetFieldName(QString::fromLatin1(s.field));
            column->SetCaption(QString::fromLatin1(s.caption));
            column->SetFormat(QString::fromLatin1(s.format));
            column->SetWidth(s.width);
            column->SetAlignment(s.alignment);
            column->SetColor(s.color);
            column->SetTitleColor(s.titleColor);
            column->SetVisible(s.visible);
        }
    }
    // A cell with no item reads as an empty string, so the header row's blank corner and an empty
    // format compare the same way.
    static QString Cell(const TGridWizardForm& wizard, int row, int column)
    {
        const QTableWidgetItem* item = wizard.eColumns->item(row, column);
        return item ? item->text() : QString();
    }
    // Only the first four table columns are read: field, caption, format and the Visible text.
    static QStringList Row(const TGridWizardForm& wizard, int row)
    {
        QStringList cells;
        for (int column = 0; column < 4; ++column)
            cells.append(Cell(wizard, row, column));
        return cells;
    }
    // One line per column: field, caption, quoted format, width, alignment as an integer, cell
    // colour, title colour, visible. A difference in any setting changes the text, so equal
    // strings mean equal column sets.
    static QString Describe(const TGridColumns& columns)
    {
        QStringList lines;
        for (int i = 0; i < columns.Count(); ++i) {
            const TGridColumn* c = columns.Items(i);
            lines.append(QStringLiteral("%1 %2 '%3' %4 %5 %6 %7 %8")
                             .arg(c->FieldName(), c->Caption(), c->Format())
                             .arg(c->Width())
                             .arg(int(c->Alignment()))
                             .arg(c->Color())
                             .arg(c->TitleColor())
                             .arg(c->Visible() ? QStringLiteral("true") : QStringLiteral("false")));
        }
        return lines.join(u'\n');
    }
};

TEST_F(GridWizard, RowsComeFromTheStoredColumnsAndTheRoundTripGivesThemBack)
{
    TGridColumns stored;
    StoreColumns(stored);
    // The stored columns are assigned before the wizard reaches page 5, where the rows are built
    // from them.
    auto wizard = WizardOnPage<TGridWizardForm>(5, [&](TGridWizardForm& w) { w.SavedColumns()->Assign(&stored); });
    EXPECT_EQ(wizard->lblInfo->text(), " Define column captions and formats");
    // One header row plus one row per stored column: 1 + 5 = 6.
    ASSERT_EQ(wizard->eColumns->rowCount(), 6);
    EXPECT_EQ(wizard->eColumns->columnWidth(1), 139);
    EXPECT_EQ(Row(*wizard, 0), QStringList({"", "Caption", "Format", "Visible"}));
    // Row 3 is the third field, "price": row 0 is the header, and rows 1 to 5 follow the stored
    // order.
    EXPECT_EQ(Row(*wizard, 3), QStringList({"price", "Price", "0.000", "True"}));
    EXPECT_EQ(Row(*wizard, 4), QStringList({"name", "Name", "", "False"}));
    // The field-name column is read-only; only caption, format and Visible are meant to be edited.
    EXPECT_FALSE(wizard->eColumns->item(3, 0)->flags() & Qt::ItemIsEditable);

    // The preview took the stored widths and formats.
    EXPECT_EQ(wizard->DBGridEh1->columnWidth(2), 90);
    // The preview applies the stored "0.000" format to the first row's price, giving "2.500".
    EXPECT_EQ(wizard->DBGridEh1->Model()->CellText(0, 2), "2.500");
    EXPECT_FALSE(wizard->DBGridEh1->horizontalHeader()->sectionsMovable());

    NextTo(*wizard, 6);
    EXPECT_EQ(wizard->lblInfo->text(), " Color options");
    // Buttons are found by tag. Tag 10001 gives column 1's cell colour ("big", clYellow), and tag
    // 20004 gives column 4's title colour ("sold", clGreen).
    TdsColorButton* bigCells = wizard->ColumnColorButton(10001);
    TdsColorButton* soldTitle = wizard->ColumnColorButton(20004);
    ASSERT_NE(bigCells, nullptr);
    ASSERT_NE(soldTitle, nullptr);
    EXPECT_EQ(bigCells->SelectedColor(), clYellow);
    EXPECT_EQ(soldTitle->SelectedColor(), clGreen);
    EXPECT_EQ(wizard->ColumnColorButton(10000)->SelectedColor(), clNone);
    EXPECT_TRUE(bigCells->ShowNoColor());
    EXPECT_EQ(bigCells->x(), 230);
    EXPECT_EQ(soldTitle->x(), 291);
    // There are only columns 0 to 4, so tag 10005 has no button.
    EXPECT_EQ(wizard->ColumnColorButton(10005), nullptr);

    wizard->btnNext->click();
    ASSERT_EQ(wizard->result(), QDialog::Accepted);
    // Finishing without edits has to give back every stored setting unchanged.
    EXPECT_EQ(Describe(*wizard->ResultColumns()), Describe(stored));
}

TEST_F(GridWizard, FinishTakesThePreviewWidthsTheRowsAndTheTaggedButtons)
{
    // With no stored columns, each row defaults to caption = field name, an empty format and
    // "True", as row 2 ("big") shows.
    auto wizard = WizardOnPage<TGridWizardForm>(5);
    EXPECT_EQ(Row(*wizard, 2), QStringList({"big", "big", "", "True"}));
    wizard->eColumns->item(2, 1)->setText("Large");
    // Row 3 is "price", so its format becomes "0.0".
    wizard->eColumns->item(3, 2)->setText("0.0");

    // Column 3 is chosen through the list placed over its cell.
    wizard->eColumns->setCurrentCell(4, 3);
    ASSERT_TRUE(wizard->ComboBox1->isVisible());
    EXPECT_EQ(wizard->ComboBox1->geometry(),
              wizard->eColumns->visualItemRect(wizard->eColumns->item(4, 3)).adjusted(1, 1, -1, -1));
    EXPECT_EQ(wizard->ComboBox1->currentText(), "True");
    // Index 1 of the list is "False", and choosing it writes straight into the cell underneath.
    wizard->ComboBox1->setCurrentIndex(1);
    EXPECT_EQ(Cell(*wizard, 4, 3), "False");
    wizard->eColumns->setCurrentCell(1, 1);
    EXPECT_FALSE(wizard->ComboBox1->isVisible());
    // When the Visible cell is entered again, the list starts from the cell's current text, not
    // from "True".
    wizard->eColumns->setCurrentCell(4, 3);
    EXPECT_EQ(wizard->ComboBox1->currentText(), "False");
    // Moving off the Visible column hides the list before paging on.
    wizard->eColumns->setCurrentCell(1, 1);

    // Finish reads widths from the preview grid, so the result must show 222 for "big".
    wizard->DBGridEh1->setColumnWidth(1, 222); // as a drag does
    NextTo(*wizard, 6);
    // Edits of page 5 survive a visit back.
    BackTo(*wizard, 5);
    EXPECT_EQ(Row(*wizard, 2), QStringList({"big", "Large", "", "True"}));
    EXPECT_EQ(Cell(*wizard, 4, 3), "False");
    NextTo(*wizard, 6);
    wizard->ColumnColorButton(10001)->SetSelectedColor(clRed);
    wizard->ColumnColorButton(20003)->SetSelectedColor(clBlue);
    wizard->btnNext->click();
    ASSERT_EQ(wizard->result(), QDialog::Accepted);

    const TGridColumns& result = *wizard->ResultColumns();
    ASSERT_EQ(result.Count(), 5);
    // The other widths are whatever the preview holds, so they are read back from it. The edits
    // come through as follows: "Large", price "0.0", name hidden, big's cell colour clRed from tag
    // 10001, and name's title colour clBlue from tag 20003. Alignment is printed as 1 for the
    // numeric fields and 0 for the text fields.
    EXPECT_EQ(Describe(result).split(u'\n'),
              QStringList({QStringLiteral("id id '' %1 1 %2 %2 true").arg(wizard->DBGridEh1->columnWidth(0)).arg(clNone),
                           QStringLiteral("big Large '' 222 1 %1 %2 true").arg(clRed).arg(clNone),
                           QStringLiteral("price price '0.0' %1 1 %2 %2 true").arg(wizard->DBGridEh1->columnWidth(2)).arg(clNone),
                           QStringLiteral("name name '' %1 0 %2 %3 false").arg(wizard->DBGridEh1->columnWidth(3)).arg(clNone).arg(clBlue),
                           QStringLiteral("sold sold '' %1 0 %2 %2 true").arg(wizard->DBGridEh1->columnWidth(4)).arg(clNone)}));
}

// The browser test serves the finished grid from its server folder, named by
// VORNAL_WIZARD_OUTPUT; otherwise it stays in the test's own folder.
TEST_F(GridWizard, ACalculatedFieldGetsAColumnThatTheWebGridShows)
{
    // Falls back to the fixture's folder when the variable is unset.
    const QDir output(qEnvironmentVariable("VORNAL_WIZARD_OUTPUT", dir.path()));
    const QString served = output.filePath(QStringLiteral("WizardGrid.db"));
    // QFile::copy does not overwrite an existing file, so a copy left by an earlier run is removed
    // first.
    QFile::remove(served);
    // The "Sales" connection is pointed at this copy, so the saved dashboard and the web frame
    // read the same data the wizard saw.
    ASSERT_TRUE(QFile::copy(databaseFile, served));
    static_cast<TConnectionSQLite*>(Project().Databases()->FindDatabase(QStringLiteral("Sales"))->Connection())
        ->DatabaseName = served;

    QStringList lastRow;
    QString previewCell;
    // AddDashboardItem shows the wizard through this hook. The lambda scripts pages 3 to 6 and
    // keeps what it sees in lastRow and previewCell, which are checked after the panel exists.
    window->Editors()->ShowModal = [&](QDialog& dialog) {
        auto& wizard = dynamic_cast<TGridWizardForm&>(dialog);
        wizard.show();
        NextTo(wizard, 3);
        wizard.eSQL->setText(QStringLiteral("select * from t order by id"));
        NextTo(wizard, 4);
        // The lambda fills the calculated-field form that btnAddCalc opens; Driven() then confirms
        // that this form was shown and filled.
        test::TWhenModal<TCalculatedFieldForm> entry([](TCalculatedFieldForm& form) {
            form.eFieldName->setText(QStringLiteral("twice"));
            form.eDisplayLabel->setText(QStringLiteral("Twice the price"));
            form.eDataType->setCurrentIndex(2); // Float
            form.eExpression->setText(QStringLiteral("[price] * 2"));
            form.btnOkClick();
        });
        wizard.btnAddCalc->click();
        EXPECT_TRUE(entry.Driven());
        NextTo(wizard, 5);
        // The calculated field comes after the five table fields, so its row is the last one.
        lastRow = Row(wizard, wizard.eColumns->rowCount() - 1);
        // Preview column 5 is the sixth field, "twice". The first row's price of 2.5 times 2 gives
        // "5".
        previewCell = wizard.DBGridEh1->Model()->CellText(0, 5);
        NextTo(wizard, 6);
        wizard.btnNext->click();
        return wizard.result();
    };
    desktop::TDashboardPanel* panel = window->AddDashboardItem(TDashboardGrid::StaticClassInfo());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(lastRow, QStringList({"twice", "Twice the price", "", "True"})) << "the label is the default title";
    EXPECT_EQ(previewCell, "5");
    const auto* item = dynamic_cast<TDashboardGrid*>(panel->Item());
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->Columns()->FindColumn(QStringLiteral("twice")), nullptr);

    // Saved, read again, and shown by the web's grid frame.
    const QString file = output.filePath(QStringLiteral("WizardGrid.vdash"));
    // Saving and opening again means the web frame below gets the item as read from the file, not
    // the one the wizard built.
    window->SaveFile(file);
    window->OpenFile(file, false);
    ASSERT_EQ(window->Dashboard()->DesktopPanels().size(), 1u);
    auto* read = dynamic_cast<TDashboardGrid*>(window->Dashboard()->DesktopPanels()[0]->Item());
    ASSERT_NE(read, nullptr);
    // Registration makes BuildView create a TGridFrame for a TDashboardGrid.
    web::RegisterWebDashboardClass<TDashboardGrid, web::TGridFrame>();
    web::TDashboardPanel webPanel;
    webPanel.SetName(QStringLiteral("Web"));
    webPanel.SetItem(read);
    webPanel.SetWidth(600);
    webPanel.SetHeight(300);
    webPanel.BuildView();
    auto* frame = dynamic_cast<web::TGridFrame*>(webPanel.frame());
    ASSERT_NE(frame, nullptr);
    frame->setBounds(0, 0, 598, 200);
    // The frame is given its size first, then ItemChanged loads the item's columns and rows.
    frame->ItemChanged(read);
    const auto& columns = frame->DataGrid()->columns();
    // The five table columns plus "twice".
    ASSERT_EQ(columns.size(), 6u);
    EXPECT_EQ(columns[5].title, QStringLiteral("Twice the price"));
    ASSERT_EQ(frame->DataGrid()->rows().size(), 3u);
    // Row 1's price times 2 gives "80".
    EXPECT_EQ(frame->DataGrid()->rows()[1].cells.value(5), QStringLiteral("80"));
}

TEST_F(GridWizard, SavedColumnsWithoutACalculatedFieldGetItsColumnOnFinish)
{
    TGridColumns stored;
    StoreColumns(stored);
    // The stored columns have no column for "twice", but the calculated field exists before page 5
    // builds its rows.
    auto wizard = WizardOnPage<TGridWizardForm>(5, [&](TGridWizardForm& w) {
        w.SavedColumns()->Assign(&stored);
        TCalculatedField* twice = w.CalculatedFields()->Add();
        twice->SetFieldName(QStringLiteral("twice"));
        twice->SetDataType(ftFloat);
        twice->SetExpression(QStringLiteral("[price] * 2"));
    });
    // Header, five stored columns and one added row for "twice": 7.
    ASSERT_EQ(wizard->eColumns->rowCount(), 7);
    // The added row takes the defaults: caption = field name, empty format, "True".
    EXPECT_EQ(Row(*wizard, 6), QStringList({"twice", "twice", "", "True"}));
    NextTo(*wizard, 6);
    wizard->btnNext->click();
    ASSERT_EQ(wizard->result(), QDialog::Accepted);
    const TGridColumns& result = *wizard->ResultColumns();
    ASSERT_EQ(result.Count(), 6);
    EXPECT_EQ(result.Items(5)->FieldName(), "twice");
    EXPECT_TRUE(result.Items(5)->Visible());
    // Only the first five lines are compared, which are the stored columns; the sixth is the
    // appended "twice".
    EXPECT_EQ(Describe(result).section(u'\n', 0, 4), Describe(stored)) << "the stored ones as they were";
}

} // namespace
} // namespace vornal::desktop
