/*
 * Adds a columns page and a colours page after the query pages. The columns page is a table with a
 * fixed heading row and one row per test data set field; its Visible cells are edited through a
 * drop-down laid over the cell. Entering either page rebuilds it from the test data set and the
 * saved columns, and leaving it writes the user's edits back into the saved columns. AfterTest
 * applies saved widths and formats to the preview grid. Finish pairs preview column i with table
 * row i + 1 and with the colour buttons tagged for index i.
 */
#include "FWizardGrid.h"

#include "DBGridEh.h"
#include "DashboardGrid.h"
#include "FieldKinds.h"
#include "QueryDataSet.h"
#include "WizardControls.h"
#include "dsColorButton.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vornal::desktop {

namespace {

// Page numbers as the base wizard counts them, and the column indexes of eColumns.
enum TGridWizardPage { gwSQL = 3, gwColumns = 5, gwColors = 6 };
enum TColumnsGridColumn { gcField = 0, gcCaption = 1, gcFormat = 2, gcVisible = 3 };

// A colour button's tag is a base plus the field index. For example, field 2 gets 10002 for its
// cells and 20002 for its title. Lookups go by tag, not by widget position.
constexpr int kCellColorTag = 10000;
constexpr int kTitleColorTag = 20000;
const char* const kTagProperty = "Tag";
// Visibility is held as cell text. Any text other than kTrue reads as hidden.
const QString kTrue = QStringLiteral("True");
const QString kFalse = QStringLiteral("False");

// Row colour buttons start white.
TdsColorButton* RowColorButton(const char* Name)
{
    auto* button = new TdsColorButton;
    button->setObjectName(QString::fromLatin1(Name));
    button->SetSelectedColor(clWhite);
    return button;
}

// A cell of the fixed first row or column: shown, never edited.
QTableWidgetItem* FixedCell(const QString& Text)
{
    // The only flag is Enabled, so the cell can be neither selected nor edited. The grey
    // background sets it apart from the editable cells.
    auto* cell = new QTableWidgetItem(Text);
    cell->setFlags(Qt::ItemIsEnabled);
    cell->setBackground(QColor(0xF0, 0xF0, 0xF0));
    return cell;
}

// An empty string for a missing cell, so callers read unset cells as blank and as not visible.
QString CellText(const QTableWidget* Grid, int Row, int Column)
{
    const QTableWidgetItem* cell = Grid->item(Row, Column);
    return cell ? cell->text() : QString();
}

} // namespace

// Both column sets exist from construction, so SavedColumns and ResultColumns never return null.
TGridWizardForm::TGridWizardForm(QWidget* parent)
    : TConnectionWizardForm(parent), savedColumns_(std::make_unique<TGridColumns>()),
      resultColumns_(std::make_unique<TGridColumns>())
{
    setWindowTitle(QStringLiteral("Grid wizard"));
    // Finish pairs the preview's columns with the rows of eColumns by position.
    DBGridEh1->horizontalHeader()->setSectionsMovable(false);
    // The columns page is added before the colours page, matching gwColumns = 5 before gwColors =
    // 6.
    BuildColumnsPage();
    BuildColorsPage();
}

TGridWizardForm::~TGridWizardForm() = default;

void TGridWizardForm::BuildColumnsPage()
{
    tabColumns = AddPage(QStringLiteral("tabColumns"));
    // Starts with one row and four columns; FillColumns sets the real row count. The built-in
    // headers are hidden because row 0 serves as the heading.
    eColumns = new QTableWidget(1, 4);
    eColumns->setObjectName(QStringLiteral("eColumns"));
    eColumns->horizontalHeader()->hide();
    eColumns->verticalHeader()->hide();
    eColumns->setSelectionMode(QAbstractItemView::SingleSelection);
    // Typing starts editing a caption or format. The Visible cells have their editable flag
    // removed, so only the drop-down changes them.
    eColumns->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed);
    const int widths[] = {160, 139, 128, 80};
    for (int column = 0; column < 4; ++column)
        eColumns->setColumnWidth(column, widths[column]);
    // A child of the viewport, so visualItemRect gives its position in the same coordinates. The
    // event filter catches its focus loss.
    ComboBox1 = new QComboBox(eColumns->viewport());
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems({kTrue, kFalse});
    ComboBox1->hide();
    ComboBox1->installEventFilter(this);
    auto* layout = new QVBoxLayout(tabColumns);
    layout->addWidget(eColumns);

    // Both signals are wired, so clicking the cell that is already current still shows the
    // drop-down.
    connect(eColumns, &QTableWidget::currentCellChanged, this,
            [this](int row, int column) { CellSelected(row, column); });
    connect(eColumns, &QTableWidget::cellClicked, this, [this](int row, int column) { CellSelected(row, column); });
    // Each new choice is written into the cell at once.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { WriteChoice(); });
}

void TGridWizardForm::BuildColorsPage()
{
    tabColors = AddPage(QStringLiteral("tabColors"));
    eEven = RowColorButton("eEven");
    eOdd = RowColorButton("eOdd");
    eColorField = new QComboBox;
    eColorField->setObjectName(QStringLiteral("eColorField"));
    eColorField->setEditable(false);
    TrackChoice(eColorField, PresetColorField);
    ClearChoiceOnDelete(eColorField);
    // Each time the colours page is entered, the scroll area gets a fresh rows widget.
    eColumnColors = new QScrollArea;
    eColumnColors->setObjectName(QStringLiteral("eColumnColors"));
    eColumnColors->setFrameShape(QFrame::NoFrame);
    eColumnColors->setWidgetResizable(true);
    auto* rows = new QFormLayout;
    rows->addRow(QStringLiteral("&Even row color:"), eEven);
    rows->addRow(QStringLiteral("&Odd row color:"), eOdd);
    rows->addRow(QStringLiteral("or use color fie&ld:"), eColorField);
    auto* layout = new QVBoxLayout(tabColors);
    layout->addLayout(rows);
    layout->addWidget(eColumnColors, 1);
}

// These run in either direction, so going back also keeps the edits. Leaving page 3 offers only
// the fields that pass IsIntegerColorFieldType as colour fields.
void TGridWizardForm::PageChanging(int OldPage, int NewPage, bool Forward)
{
    TConnectionWizardForm::PageChanging(OldPage, NewPage, Forward);
    if (OldPage == gwSQL)
        FillFieldList(eColorField, TestDataSet(), PresetColorField, IsIntegerColorFieldType);
    if (OldPage == gwColumns) {
        // The drop-down is hidden before the rows are read, so it does not float over the next
        // page.
        ComboBox1->hide();
        KeepColumns();
    }
    if (OldPage == gwColors)
        KeepColumnColors();
}

// Each entry rebuilds the page from the current query and the saved columns, so the kept edits
// reappear for fields that still exist.
void TGridWizardForm::PageChanged(int OldPage, int NewPage, bool Forward)
{
    TConnectionWizardForm::PageChanged(OldPage, NewPage, Forward);
    if (NewPage == gwColumns) {
        lblInfo->setText(QStringLiteral(" Define column captions and formats"));
        FillColumns();
    } else if (NewPage == gwColors) {
        lblInfo->setText(QStringLiteral(" Color options"));
        FillColumnColors();
    }
}

// Signals are blocked while rebuilding, so the drop-down is not shown for the cells being
// replaced. The table gets one row per field plus the heading; 3 fields give rows 0 to 3 in data
// set order. A field with no saved column starts visible, with its display label as caption and an
// empty format.
void TGridWizardForm::FillColumns()
{
    const TQueryDataSet* data = TestDataSet();
    const int fields = data ? data->FieldCount() : 0;
    const QSignalBlocker quiet(eColumns);
    eColumns->clearContents();
    eColumns->setRowCount(fields + 1);
    eColumns->setItem(0, gcField, FixedCell(QString()));
    eColumns->setItem(0, gcCaption, FixedCell(QStringLiteral("Caption")));
    eColumns->setItem(0, gcFormat, FixedCell(QStringLiteral("Format")));
    eColumns->setItem(0, gcVisible, FixedCell(QStringLiteral("Visible")));
    for (int i = 0; i < fields; ++i) {
        const TField& field = *data->Fields()[i];
        const QString name = field.FieldName();
        const TGridColumn* stored = savedColumns_->FindColumn(name);
        auto* visible = new QTableWidgetItem(!stored || stored->Visible() ? kTrue : kFalse);
        // The editable flag is removed so that only the drop-down can change visibility.
        visible->setFlags(visible->flags() & ~Qt::ItemIsEditable);
        eColumns->setItem(i + 1, gcField, FixedCell(name));
        eColumns->setItem(i + 1, gcCaption, new QTableWidgetItem(stored ? stored->Caption() : field.DisplayLabel()));
        eColumns->setItem(i + 1, gcFormat, new QTableWidgetItem(stored ? stored->Format() : QString()));
        eColumns->setItem(i + 1, gcVisible, visible);
    }
}

// The drop-down is hidden first, so it never stays over a cell that is no longer chosen. It is
// shown again only on a Visible cell below the heading.
void TGridWizardForm::CellSelected(int Row, int Column)
{
    ComboBox1->hide();
    if (Column != gcVisible || Row < 1)
        return;
    const QTableWidgetItem* cell = eColumns->item(Row, Column);
    if (!cell)
        return;
    // Inset by one pixel so the grid lines stay visible around the drop-down.
    ComboBox1->setGeometry(eColumns->visualItemRect(cell).adjusted(1, 1, -1, -1));
    {
        const QSignalBlocker quiet(ComboBox1);
        // Blocked so that syncing to the cell does not write back through WriteChoice. Index 0 is
        // True and index 1 is False, in the order the items were added.
        ComboBox1->setCurrentIndex(cell->text() == kTrue ? 0 : 1);
    }
    ComboBox1->show();
    ComboBox1->setFocus();
}

// The current cell is checked again, since the drop-down's index can change after the selection
// has moved elsewhere.
void TGridWizardForm::WriteChoice()
{
    QTableWidgetItem* cell = eColumns->currentItem();
    if (cell && eColumns->currentColumn() == gcVisible && eColumns->currentRow() >= 1)
        cell->setText(ComboBox1->currentText());
}

// Finds or adds a saved column by field name, then overwrites its caption, format and visibility.
// Saved columns for fields that are not in the table are left untouched.
void TGridWizardForm::KeepColumns()
{
    for (int row = 1; row < eColumns->rowCount(); ++row) {
        const QString name = CellText(eColumns, row, gcField);
        TGridColumn* column = savedColumns_->FindColumn(name);
        if (!column) {
            column = savedColumns_->Add();
            column->SetFieldName(name);
        }
        column->SetCaption(CellText(eColumns, row, gcCaption));
        column->SetFormat(CellText(eColumns, row, gcFormat));
        column->SetVisible(CellText(eColumns, row, gcVisible) == kTrue);
    }
}

// Rows and buttons are placed by hand. The name label takes 0 to 226, the cell colour button
// starts at 230 and the title colour button at 291. Each button is centred in a row as tall as
// eOdd plus 4. A field with no saved column starts at clNone, which ShowNoColor makes selectable.
void TGridWizardForm::FillColumnColors()
{
    colorRows_ = new QWidget; // the scroll box frees the rows it held
    auto* layout = new QVBoxLayout(colorRows_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const TQueryDataSet* data = TestDataSet();
    const int height = eOdd->sizeHint().height() + 4;
    for (int i = 0; data && i < data->FieldCount(); ++i) {
        const TField& field = *data->Fields()[i];
        const QString name = field.FieldName();
        const TGridColumn* stored = savedColumns_->FindColumn(name);
        auto* row = new QWidget;
        row->setFixedHeight(height);
        auto* label = new QLabel(name, row);
        label->setGeometry(0, 0, 226, height);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        auto button = [&](int left, int tag, TColor color) {
            auto* colorButton = new TdsColorButton(row);
            colorButton->setProperty(kTagProperty, tag);
            colorButton->SetShowNoColor(true);
            colorButton->SetSelectedColor(color);
            colorButton->move(left, (height - colorButton->sizeHint().height()) / 2);
            colorButton->resize(colorButton->sizeHint());
        };
        button(230, kCellColorTag + i, stored ? stored->Color() : clNone);
        button(291, kTitleColorTag + i, stored ? stored->TitleColor() : clNone);
        layout->addWidget(row);
    }
    layout->addStretch(1);
    eColumnColors->setWidget(colorRows_);
}

// Null until page 6 has been built once. It searches every button under the rows widget and
// returns the first one with that tag.
TdsColorButton* TGridWizardForm::ColumnColorButton(int Tag) const
{
    if (!colorRows_)
        return nullptr;
    for (TdsColorButton* button : colorRows_->findChildren<TdsColorButton*>())
        if (button->property(kTagProperty).toInt() == Tag)
            return button;
    return nullptr;
}

// Field i is paired with the buttons tagged i, so the fields must still be the ones
// FillColumnColors used. A field with no saved column is skipped, and its colours are not kept.
void TGridWizardForm::KeepColumnColors()
{
    const TQueryDataSet* data = TestDataSet();
    for (int i = 0; data && i < data->FieldCount(); ++i) {
        TGridColumn* column = savedColumns_->FindColumn(data->Fields()[i]->FieldName());
        if (!column)
            continue;
        if (const TdsColorButton* cell = ColumnColorButton(kCellColorTag + i))
            column->SetColor(cell->SelectedColor());
        if (const TdsColorButton* title = ColumnColorButton(kTitleColorTag + i))
            column->SetTitleColor(title->SelectedColor());
    }
}

// Only preview columns that match a saved column are changed. A saved width of 0 or less keeps the
// grid's width. dynamic_cast of a missing field yields null, so only numeric and date-time fields
// get the saved format. ColumnsChanged then refreshes the grid.
void TGridWizardForm::AfterTest()
{
    TQueryDataSet* data = TestDataSet();
    for (TColumnEh& column : DBGridEh1->Columns()) {
        const TGridColumn* stored = savedColumns_->FindColumn(column.FieldName);
        if (!stored)
            continue;
        if (stored->Width() > 0)
            column.Width = stored->Width();
        TField* field = data->FindField(column.FieldName);
        if (auto* number = dynamic_cast<TNumericField*>(field))
            number->SetDisplayFormat(stored->Format());
        else if (auto* date = dynamic_cast<TDateTimeField*>(field))
            date->SetDisplayFormat(stored->Format());
    }
    DBGridEh1->ColumnsChanged();
}

// The result is rebuilt from scratch, one column per preview column, in order. Preview column 0
// takes table row 1 and buttons 10000 and 20000. The width is the one on screen, so widths the
// user dragged are kept. A missing row reads as an empty caption and as hidden, and a missing
// button gives clNone.
void TGridWizardForm::Finish()
{
    resultColumns_->Clear();
    const std::vector<TColumnEh>& preview = DBGridEh1->Columns();
    for (int i = 0; i < int(preview.size()); ++i) {
        const TColumnEh& shown = preview[size_t(i)];
        TGridColumn* column = resultColumns_->Add();
        column->SetFieldName(shown.FieldName);
        column->SetWidth(DBGridEh1->ColumnScreenWidth(i));
        column->SetAlignment(shown.Alignment);
        column->SetCaption(CellText(eColumns, i + 1, gcCaption));
        column->SetFormat(CellText(eColumns, i + 1, gcFormat));
        const TdsColorButton* cell = ColumnColorButton(kCellColorTag + i);
        const TdsColorButton* title = ColumnColorButton(kTitleColorTag + i);
        column->SetColor(cell ? cell->SelectedColor() : clNone);
        column->SetTitleColor(title ? title->SelectedColor() : clNone);
        column->SetVisible(CellText(eColumns, i + 1, gcVisible) == kTrue);
    }
    TConnectionWizardForm::Finish();
}

bool TGridWizardForm::eventFilter(QObject* watched, QEvent* event)
{
    // Popup focus is skipped because opening the drop-down's own list takes focus without ending
    // the choice. On a real focus loss, the choice is written, the drop-down is hidden and focus
    // goes back to the table. The event is always passed on.
    if (watched == ComboBox1 && event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason && ComboBox1->isVisible()) {
        WriteChoice();
        ComboBox1->hide();
        eColumns->setFocus();
    }
    return TConnectionWizardForm::eventFilter(watched, event);
}

} // namespace vornal::desktop
