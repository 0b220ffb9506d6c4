/*
 * Implements a list dialog that is shared by concrete forms, which supply Fill, Add, Edit,
 * Delete(row) and Copy. Each showing centres the dialog over its owner, refills the list and
 * selects the first row. Buttons, double-click and the Delete key all go through Run, which guards
 * the operation and then refreshes the Copy button. Close, and Escape through it, accepts the
 * dialog.
 */
#include "FListForm.h"

#include "ActionGuard.h"
#include "dsMsgBox.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace vornal::desktop {

namespace {

// The height of every row; the picture is drawn in a 24x24 square inside it.
constexpr int kListRowHeight = 24;

// Rows 24 pixels high: the picture at 4 and the text at 32 when the form has
// exactly one picture, else the text at 4; the text centred vertically.
class TItemsListDelegate : public QStyledItemDelegate {
public:
    TItemsListDelegate(const TItemsForm& Form, QObject* parent) : QStyledItemDelegate(parent), form_(Form) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Keeps the style's width and forces the height; with uniform item sizes the view can size
        // all rows from one hint.
        return {QStyledItemDelegate::sizeHint(option, index).width(), kListRowHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& palette = option.palette;
        painter->save();
        painter->fillRect(option.rect, selected ? palette.highlight() : palette.base());
        int textLeft = 4;
        // ImageList1 is read on every paint: with one picture the text starts at left+32, with
        // none or several it starts at left+4.
        if (form_.ImageList1.size() == 1) {
            const QRect pictureRect(option.rect.left() + 4, option.rect.top(), 24, 24);
            painter->fillRect(pictureRect, selected ? palette.highlight() : palette.window());
            painter->drawPixmap(pictureRect, form_.ImageList1.first());
            textLeft = 32;
        }
        const QString text = index.data(Qt::DisplayRole).toString();
        const QFontMetrics metrics(option.font);
        // For a 24-pixel row and a 16-pixel font height, the text top is row top + 4.
        const int top = option.rect.top() + (option.rect.height() - metrics.height()) / 2;
        painter->setFont(option.font);
        painter->setPen(selected ? palette.highlightedText().color() : palette.text().color());
        painter->drawText(QRect(option.rect.left() + textLeft, top, option.rect.width() - textLeft, metrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, text);
        painter->restore();
    }

private:
    const TItemsForm& form_;
};

QPushButton* MakeListButton(const char* Name, const char* Caption)
{
    auto* button = new QPushButton(QString::fromLatin1(Caption));
    button->setObjectName(QString::fromLatin1(Name));
    // Not auto-default, so Enter does not trigger a list button.
    button->setAutoDefault(false);
    return button;
}

} // namespace

TItemsForm::TItemsForm(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setFixedSize(391, 409);

    eList = new QListWidget;
    eList->setObjectName(QStringLiteral("eList"));
    // Ctrl and Shift select several rows, which DeleteSelected deletes together.
    eList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    eList->setUniformItemSizes(true);
    eList->setItemDelegate(new TItemsListDelegate(*this, eList));
    // Lets a Delete key press in the list reach DeleteSelected.
    eList->installEventFilter(this);

    btnAdd = MakeListButton("btnAdd", "&Add");
    btnEdit = MakeListButton("btnEdit", "&Edit");
    btnDelete = MakeListButton("btnDelete", "&Delete");
    btnCopy = MakeListButton("btnCopy", "Co&py");
    // Enabled only while a row is selected, through UpdateButtons.
    btnCopy->setEnabled(false);
    btnClose = MakeListButton("btnClose", "&Close");

    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {btnAdd, btnEdit, btnDelete, btnCopy})
        buttons->addWidget(button);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(eList, 1);
    layout->addLayout(buttons);

    connect(btnAdd, &QPushButton::clicked, this, [this] { Run([this] { Add(); }); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { Run([this] { EditSelected(); }); });
    connect(eList, &QListWidget::itemDoubleClicked, this, [this] { Run([this] { EditSelected(); }); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { Run([this] { DeleteSelected(); }); });
    connect(btnCopy, &QPushButton::clicked, this, [this] { Run([this] { Copy(); }); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(eList, &QListWidget::itemSelectionChanged, this, &TItemsForm::UpdateButtons);
    // A click on a row already selected does not change the selection, so it refreshes the buttons
    // as well.
    connect(eList, &QListWidget::itemClicked, this, &TItemsForm::UpdateButtons);
}

void TItemsForm::Run(const std::function<void()>& Operation)
{
    RunGuarded(Operation);
    // Add, Delete and Copy can change the rows, so Copy's state is refreshed after each operation
    // run here.
    UpdateButtons();
}

void TItemsForm::showEvent(QShowEvent* event)
{
    if (QWidget* owner = parentWidget())
        move(owner->window()->geometry().center() - rect().center());
    // Fill runs on every showing, so the list is rebuilt each time the dialog opens.
    RunGuarded([this] { Fill(); });
    if (eList->count() > 0)
        SelectRow(0);
    UpdateButtons();
    QDialog::showEvent(event);
}

void TItemsForm::UpdateButtons()
{
    // Copy is the only button whose state follows the selection.
    btnCopy->setEnabled(!eList->selectedItems().isEmpty());
}

int TItemsForm::CurrentRow() const
{
    return eList->currentRow();
}

void TItemsForm::SelectRow(int Row)
{
    // Out-of-range rows are ignored, so an empty list selects nothing.
    if (Row < 0 || Row >= eList->count())
        return;
    // ClearAndSelect leaves exactly this row selected and current.
    eList->setCurrentRow(Row, QItemSelectionModel::ClearAndSelect);
}

void TItemsForm::AddSelectedRow(const QString& Text)
{
    eList->addItem(Text);
    SelectRow(eList->count() - 1);
}

void TItemsForm::EditSelected()
{
    // Under extended selection the current row can be unselected (after a Ctrl-click), and then
    // nothing is edited.
    if (CurrentRow() >= 0 && eList->currentItem()->isSelected())
        Edit();
}

QString TItemsForm::DeleteQuestion(const QList<int>& Rows) const
{
    if (Rows.size() == 1)
        return QStringLiteral("Delete ") + eList->item(Rows.first())->text() + QStringLiteral("?");
    return QStringLiteral("Delete selected items?");
}

void TItemsForm::DeleteSelected()
{
    QList<int> rows;
    // With several rows selected they are all deleted; with at most one, the current row is used,
    // and with no current row nothing happens.
    for (const QModelIndex& index : eList->selectionModel()->selectedRows())
        rows.append(index.row());
    if (rows.size() <= 1) {
        const int row = CurrentRow();
        if (row < 0)
            return;
        rows = {row};
    }
    if (!AskYesNo(DeleteQuestion(rows)))
        return;
    // Deleting from the bottom up keeps the remaining indices valid: rows {1,4,2} are deleted as
    // 4, 2, 1.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int row : rows)
        Delete(row);
}

void TItemsForm::keyPressEvent(QKeyEvent* event)
{
    // Only Delete with no modifier deletes; Shift+Delete and the like go to the base class.
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        Run([this] { DeleteSelected(); });
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        btnClose->click(); // Close is the cancel button, and it closes with OK
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TItemsForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == eList && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            Run([this] { DeleteSelected(); });
            // Returning true consumes the key, so the list does not also act on it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace vornal::desktop
