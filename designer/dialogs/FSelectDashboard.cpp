/*
 * Lets the user pick the kind of a dashboard item. Each showing rebuilds the list from
 * RegisteredItems() and stores a pointer to each entry under EntryRole. TKindDelegate paints every
 * row from that pointer in fixed 52-pixel rows. OK and a double-click both run CheckAndAccept
 * through RunGuarded, which refuses to close without a selection, and SelectedIndex reports the
 * chosen row.
 */
#include "FSelectDashboard.h"

#include "ActionGuard.h"
#include "DashboardItem.h"
#include "DialogButtons.h"
#include "KindPictures.h"
#include "dsMsgBox.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace vornal::desktop {

namespace {

constexpr int RowHeight = 52;

// Picture at 2, 2; the name in bold at 90, 8; the description at 90, 28.
class TKindDelegate : public QStyledItemDelegate {
public:
    TKindDelegate(const QList<QPixmap>& pictures, QObject* parent)
        : QStyledItemDelegate(parent), pictures_(pictures)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // showEvent stores the entry pointer; a row without one is left unpainted.
        const auto* entry = static_cast<const TRegisteredDashboardItem*>(
            index.data(TSelectDashboardForm::EntryRole).value<void*>());
        if (!entry)
            return;
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& palette = option.palette;
        painter->save();
        painter->fillRect(option.rect, palette.color(selected ? QPalette::Highlight : QPalette::Base));
        const QPoint corner = option.rect.topLeft();
        // A KindImageIndex of -1, or one past the end of the pictures, draws the row without a
        // picture.
        if (entry->KindImageIndex >= 0 && entry->KindImageIndex < pictures_.size())
            painter->drawPixmap(corner + QPoint(2, 2), pictures_.at(entry->KindImageIndex));
        painter->setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        QFont bold = option.font;
        bold.setBold(true);
        painter->setFont(bold);
        const QFontMetrics boldMetrics(bold);
        // drawText takes a baseline, so adding the ascent puts the top of the text at the offset.
        // With an ascent of 12, the name's baseline is at 20 and its top at 8.
        painter->drawText(corner + QPoint(90, 8 + boldMetrics.ascent()), entry->KindName);
        painter->setFont(option.font);
        painter->drawText(corner + QPoint(90, 28 + QFontMetrics(option.font).ascent()), entry->KindDescription);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Keeps the base width with a fixed height that fits the picture and two lines of text.
        return {QStyledItemDelegate::sizeHint(option, index).width(), RowHeight};
    }

private:
    // This is a reference, not a copy: the delegate paints with whatever the form's ImageList1
    // holds at paint time.
    const QList<QPixmap>& pictures_;
};

} // namespace

TSelectDashboardForm::TSelectDashboardForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Select dashboard type"));
    resize(476, 563);

    ImageList1 = KindPictures();
    ListBox1 = new QListWidget;
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setItemDelegate(new TKindDelegate(ImageList1, ListBox1));
    ListBox1->setUniformItemSizes(true);
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);

    lblCopyFrom = new QLabel(QStringLiteral("Copy &from:"));
    eCopyFrom = new QComboBox;
    eCopyFrom->setObjectName(QStringLiteral("eCopyFrom"));
    lblCopyFrom->setBuddy(eCopyFrom);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ListBox1, 1);
    layout->addWidget(lblCopyFrom);
    layout->addWidget(eCopyFrom);
    layout->addLayout(MakeOkCancelRow(this, btnOk, btnCancel));

    connect(btnOk, &QPushButton::clicked, this, [this] { RunGuarded([this] { CheckAndAccept(); }); });
    connect(ListBox1, &QListWidget::itemDoubleClicked, this,
            [this] { RunGuarded([this] { CheckAndAccept(); }); });
}

void TSelectDashboardForm::showEvent(QShowEvent* event)
{
    // The list is cleared each time so the rows match the registrations at show time. Row numbers
    // then equal the indexes into RegisteredItems() that SelectedIndex returns.
    ListBox1->clear();
    for (const TRegisteredDashboardItem& entry : RegisteredItems()) {
        auto* row = new QListWidgetItem(entry.KindName, ListBox1);
        row->setData(EntryRole, QVariant::fromValue(static_cast<void*>(const_cast<TRegisteredDashboardItem*>(&entry))));
        row->setToolTip(entry.KindDescription);
    }
    // Preselecting the first row lets OK close the dialog at once; the selection starts over on
    // every showing.
    if (ListBox1->count() > 0)
        ListBox1->setCurrentRow(0);
    QDialog::showEvent(event);
}

int TSelectDashboardForm::SelectedIndex() const
{
    const QList<QListWidgetItem*> selected = ListBox1->selectedItems();
    return selected.isEmpty() ? -1 : ListBox1->row(selected.first());
}

void TSelectDashboardForm::CheckAndAccept()
{
    // When no row is selected, SelectedIndex gives -1 and the error message is shown.
    if (SelectedIndex() < 0)
        ShowErrorAndAbort(QStringLiteral("Select dashboard type."));
    accept();
}

} // namespace vornal::desktop
