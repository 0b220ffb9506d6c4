/*
 * Shows a pivot table of the cube held by control_: above it, a wrapping bar with one menu button
 * per dimension, one for the measures and a totals check box, and below it a read-only grid. Every
 * user change goes through ChangeLayout, which edits a copy of the control's layout and hands it
 * back whole. Refresh, which control_'s OnChange calls, rebuilds the bar and the grid.
 * headerNodes_ maps the grid cells of expandable headers to their axis and path, so a click there
 * toggles that node's collapse.
 */
#include "OlapPivot.h"

#include "FlowLayout.h"

#include "CubeHtml.h"
#include "Exception.h"
#include "Format.h"

#include <QCheckBox>
#include <QEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTableWidget>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

namespace vornal::desktop {

namespace {

QTableWidgetItem* pivotHeaderCell(const QString& text)
{
    auto* cell = new QTableWidgetItem(text);
    // Header cells are enabled only, so they can be neither selected nor edited.
    cell->setFlags(Qt::ItemIsEnabled);
    cell->setBackground(QColor(0xF0, 0xF0, 0xF0));
    return cell;
}

// A button of the bar that gives way in a narrow panel: its text elided
// with "…" down to its first few letters, whole in its tooltip.
class PivotBarButton : public QToolButton {
public:
    PivotBarButton(const QString& text, QWidget* parent) : QToolButton(parent), text_(text)
    {
        setToolTip(text);
        setPopupMode(QToolButton::InstantPopup);
        measure();
    }
    QSize sizeHint() const override { return whole_; }
    QSize minimumSizeHint() const override
    {
        // A text of three letters or fewer is never shortened, so its minimum equals its whole
        // size.
        const QString few = text_.size() > kFewLetters ? text_.left(kFewLetters) + kEllipsis : text_;
        // Example: if the whole text is 90 px wide and "Reg…" is 30 px, the minimum is 60 px
        // narrower than the whole size.
        return whole_ - QSize(textWidth(text_) - textWidth(few), 0);
    }

protected:
    bool event(QEvent* event) override
    {
        // whole_ depends on the font and the style, so it is measured again after any change to
        // either.
        const bool done = QToolButton::event(event);
        if (event->type() == QEvent::Polish || event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            measure();
        return done;
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QToolButton::resizeEvent(event);
        elide();
    }

private:
    static constexpr QChar kEllipsis = QChar(0x2026);
    static constexpr int kFewLetters = 3;
    int textWidth(const QString& text) const { return fontMetrics().horizontalAdvance(text); }
    // The size with the whole text, in the current font and style.
    void measure()
    {
        // The whole text is set again before the size is taken, so an elided text on show does not
        // shrink the measurement; updateGeometry passes the new hints to the bar.
        setText(text_);
        whole_ = QToolButton::sizeHint();
        updateGeometry();
        elide();
    }
    void elide()
    {
        // room is the width left for text after the part of the whole size that is not text.
        // Example: whole 120 with text 90 leaves 30, so at width 80 the text is elided to 50 px.
        const int room = width() - (whole_.width() - textWidth(text_));
        setText(room >= textWidth(text_) ? text_ : fontMetrics().elidedText(text_, Qt::ElideRight, room));
    }

    QString text_;
    QSize whole_;
};

QString pivotDrillMark(const olap::PivotNode& node)
{
    // Leaves get no mark; otherwise "+ " marks a collapsed node and "- " an expanded one.
    if (!node.expandable)
        return {};
    return node.expanded ? QStringLiteral("- ") : QStringLiteral("+ ");
}

} // namespace

TOlapPivot::TOlapPivot(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    bar_ = new TFlowLayout();
    layout->addLayout(bar_);
    grid_ = new QTableWidget(this);
    grid_->setObjectName(QStringLiteral("PivotGrid"));
    // The built-in headers are hidden because the grid writes its own header cells into its rows
    // and columns.
    grid_->horizontalHeader()->hide();
    grid_->verticalHeader()->hide();
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(grid_, 1);
    connect(grid_, &QTableWidget::cellClicked, this, [this](int row, int column) { ToggleHeader(row, column); });
    control_.OnChange = [this] { Refresh(); };
    Refresh();
}

TOlapPivot::~TOlapPivot()
{
    // Cleared so nothing control_ does while it is torn down after this body can reach Refresh on
    // a half-destroyed widget.
    control_.OnChange = nullptr;
}

std::unique_ptr<QTextDocument> TOlapPivot::ViewDocument() const
{
    auto document = std::make_unique<QTextDocument>();
    document->setHtml(control_.HtmlPage().join(u'\n'));
    return document;
}

void TOlapPivot::Print(int)
{
    if (!control_.Cube())
        return;
    QPrintPreviewDialog preview(this);
    // A fresh document is built each time the preview asks for pages, for example after a page
    // setup change.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* printer) {
        ViewDocument()->print(printer);
    });
    preview.exec();
}

bool TOlapPivot::ToggleHeader(int Row, int Column)
{
    const auto it = headerNodes_.constFind({Row, Column});
    if (it == headerNodes_.constEnd())
        return false;
    // Copied, since a change can lead to Refresh, which clears headerNodes_.
    const HeaderNode node = it.value();
    ChangeLayout([&node](olap::PivotLayout& layout) {
        auto& collapsed = layout.collapsed(node.axis);
        // Erasing a path that was collapsed expands it, and one that was not there gets inserted
        // and collapses.
        if (!collapsed.erase(node.path))
            collapsed.insert(node.path);
    });
    return true;
}

void TOlapPivot::ChangeLayout(const std::function<void(olap::PivotLayout&)>& change)
{
    // The change is made on a copy, and a layout that SetLayout rejects with Exception is followed
    // by Refresh, so the bar's check marks and labels, already altered by the user, go back to the
    // control's state.
    olap::PivotLayout layout = control_.Layout();
    change(layout);
    try {
        control_.SetLayout(layout);
    } catch (const Exception&) {
        // A layout the cube cannot compute keeps the view as it was.
        Refresh();
    }
}

void TOlapPivot::Refresh()
{
    RebuildBar();
    headerNodes_.clear();
    grid_->clear();
    grid_->setRowCount(0);
    grid_->setColumnCount(0);
    // With no active control or no cube, the bar stays empty and the grid is left at 0 by 0.
    if (!control_.Active() || !control_.Cube())
        return;
    FillGrid(control_.Result());
}

void TOlapPivot::RebuildBar()
{
    // The bar's buttons may be the sender of the change being shown.
    while (QLayoutItem* entry = bar_->takeAt(0)) {
        if (QWidget* widget = entry->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete entry;
    }
    // The check box is among the widgets just scheduled for deletion.
    totals_ = nullptr;
    const olap::OlapCube* cube = control_.Cube();
    if (!cube || !control_.Active())
        return;
    for (const olap::CubeDimension& dimension : cube->dimensions)
        bar_->addWidget(DimensionButton(dimension.name));
    bar_->addWidget(MeasureButton());
    totals_ = new QCheckBox(tr("Totals"), this);
    totals_->setObjectName(QStringLiteral("PivotTotals"));
    // The state is set before the signal is connected, so setting it never starts a layout change;
    // the menu actions below follow the same order.
    totals_->setChecked(control_.Layout().totals);
    connect(totals_, &QCheckBox::toggled, this, [this](bool on) {
        ChangeLayout([on](olap::PivotLayout& layout) { layout.totals = on; });
    });
    bar_->addWidget(totals_);
}

QToolButton* TOlapPivot::DimensionButton(const QString& dimension)
{
    const olap::PivotLayout& layout = control_.Layout();
    // A dimension on neither axis is labelled as filter.
    const QString place = layout.rows.contains(dimension)      ? tr("rows")
                          : layout.columns.contains(dimension) ? tr("columns")
                                                               : tr("filter");
    auto* button = new PivotBarButton(QStringLiteral("%1 (%2)").arg(dimension, place), this);
    button->setObjectName(QStringLiteral("PivotDimension_") + dimension);
    auto* menu = new QMenu(button);
    const auto moveTo = [this, dimension](int axis) {
        ChangeLayout([&](olap::PivotLayout& l) {
            // Taking the dimension off both axes first keeps it on at most one of them; it is then
            // appended to rows (0) or columns (1), and 2 leaves it on neither.
            l.rows.removeAll(dimension);
            l.columns.removeAll(dimension);
            if (axis == 0)
                l.rows << dimension;
            else if (axis == 1)
                l.columns << dimension;
        });
    };
    menu->addAction(tr("Move to rows"), this, [moveTo] { moveTo(0); });
    menu->addAction(tr("Move to columns"), this, [moveTo] { moveTo(1); });
    menu->addAction(tr("Move to filter"), this, [moveTo] { moveTo(2); });
    menu->addSeparator();
    const olap::OlapCube& cube = *control_.Cube();
    const QSet<QString> hidden = layout.hiddenMembers.value(dimension);
    for (const QString& member : cube.dimensions[cube.dimensionIndex(dimension)].members) {
        // An empty member is shown as "(empty)" but is stored as it is.
        QAction* action = menu->addAction(member.isEmpty() ? tr("(empty)") : member);
        action->setCheckable(true);
        action->setChecked(!hidden.contains(member));
        connect(action, &QAction::toggled, this, [this, dimension, member](bool shown) {
            ChangeLayout([&](olap::PivotLayout& l) {
                if (shown)
                    l.hiddenMembers[dimension].remove(member);
                else
                    l.hiddenMembers[dimension].insert(member);
            });
        });
    }
    button->setMenu(menu);
    return button;
}

QToolButton* TOlapPivot::MeasureButton()
{
    auto* button = new PivotBarButton(control_.Layout().measures.join(QStringLiteral(", ")), this);
    button->setObjectName(QStringLiteral("PivotMeasures"));
    auto* menu = new QMenu(button);
    for (const QString& measure : control_.Cube()->measureNames()) {
        QAction* action = menu->addAction(measure);
        action->setCheckable(true);
        action->setChecked(control_.Layout().measures.contains(measure));
        connect(action, &QAction::toggled, this, [this, measure](bool shown) {
            ChangeLayout([&](olap::PivotLayout& l) {
                // Removing and then appending moves a shown measure to the end. Example: Sum and
                // Count, then checking Avg gives Sum, Count, Avg, and unchecking Sum leaves Count,
                // Avg.
                l.measures.removeAll(measure);
                if (shown)
                    l.measures << measure;
            });
        });
    }
    button->setMenu(menu);
    return button;
}

void TOlapPivot::FillGrid(const olap::PivotResult& result)
{
    // There is at least one row-header column and one column-header row even without dimensions,
    // and a row of measure names only with more than one measure. Example: 2 row dimensions, 1
    // column dimension, 2 measures, 3 column nodes and 5 row nodes give 2 header rows, 7 rows and
    // 2 + 3 × 2 = 8 columns.
    const int rowHeaders = std::max<int>(1, int(result.rowDimensions.size()));
    const int columnLevels = std::max<int>(1, int(result.columnDimensions.size()));
    const bool measureRow = result.measures.size() > 1;
    const int headerRows = columnLevels + (measureRow ? 1 : 0);
    const int measures = int(result.measures.size());
    const QStringList formats = olap::PivotMeasureFormats(result);
    grid_->setRowCount(headerRows + int(result.rows.size()));
    grid_->setColumnCount(rowHeaders + int(result.columns.size()) * measures);
    const QString grandTotal = tr("Grand Total");

    // Row dimension names sit in the last header row, above the row-header columns.
    for (int h = 0; h < int(result.rowDimensions.size()); ++h)
        grid_->setItem(headerRows - 1, h, pivotHeaderCell(result.rowDimensions[h]));
    for (int c = 0; c < int(result.columns.size()); ++c) {
        const olap::PivotNode& node = result.columns[size_t(c)];
        for (int m = 0; m < measures; ++m) {
            // Each column node spans one grid column per measure; with 2 row-header columns and 2
            // measures, node 1 and measure 1 land in column 5.
            const int column = rowHeaders + c * measures + m;
            if (measureRow)
                grid_->setItem(columnLevels, column, pivotHeaderCell(result.measures[m]));
            if (node.grandTotal) {
                // With no column dimension and no measure row, the grand total column is labelled
                // with the measure's name instead.
                grid_->setItem(0, column, pivotHeaderCell(result.columnDimensions.isEmpty() && !measureRow
                                                         ? result.measures[m] : grandTotal));
                continue;
            }
            // Every level of the path takes its own header row, and only the node's own last level
            // gets the drill mark.
            for (int level = 0; level < int(node.path.size()); ++level) {
                const bool own = level == node.path.size() - 1;
                grid_->setItem(level, column, pivotHeaderCell((own ? pivotDrillMark(node) : QString()) + node.path[level]));
                // A click is registered only in the first measure's column of a node; its other
                // columns do nothing when clicked.
                if (own && node.expandable && m == 0)
                    headerNodes_.insert({level, column}, {olap::PivotAxis::Columns, node.path});
            }
        }
    }
    for (int r = 0; r < int(result.rows.size()); ++r) {
        const olap::PivotNode& node = result.rows[size_t(r)];
        const int row = headerRows + r;
        if (node.grandTotal) {
            grid_->setItem(row, 0, pivotHeaderCell(grandTotal));
        } else {
            const int level = int(node.path.size()) - 1;
            // A row node's label goes in the column of its depth, so each child sits one column
            // right of its parent; grand totals go in column 0.
            grid_->setItem(row, level, pivotHeaderCell(pivotDrillMark(node) + node.path.last()));
            if (node.expandable)
                headerNodes_.insert({row, level}, {olap::PivotAxis::Rows, node.path});
        }
        for (int c = 0; c < int(result.columns.size()); ++c)
            for (int m = 0; m < measures; ++m) {
                const std::optional<double>& value = result.value(size_t(r), size_t(c), size_t(m));
                // A missing value leaves the cell empty; the others use their measure's format and
                // the control's format settings.
                auto* cell = new QTableWidgetItem(value ? FormatFloat(formats[m], *value, control_.Format()) : QString());
                cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                grid_->setItem(row, rowHeaders + c * measures + m, cell);
            }
    }
    grid_->resizeColumnsToContents();
}

} // namespace vornal::desktop
