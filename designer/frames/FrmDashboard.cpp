/*
 * Builds the layout that all item frames share and ties a frame to its dashboard item. The
 * constructor stacks the description label, a bevel and a stretch. SetView replaces that stretch,
 * or the previous view, with the kind's view. BindItem installs a callback on the item's OnChange,
 * so each change refreshes the description and then calls the subclass's ItemChanged. The
 * destructor clears that callback unless ReleaseItem already forgot the item. Host walks up to the
 * panel's owner to forward variable values.
 */
#include "FrmDashboard.h"

#include "DashboardBase.h"
#include "DashboardInterfaces.h"
#include "DashboardItem.h"
#include "DashboardProject.h"
#include "Exception.h"
#include "FramePrint.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vornal::desktop {

TDashboardFrame::TDashboardFrame(QWidget* parent) : QFrame(parent)
{
    resize(815, 240);
    lblDescription = new QLabel(this);
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    lblDescription->setAlignment(Qt::AlignCenter);
    lblDescription->setWordWrap(true);
    lblDescription->setTextFormat(Qt::PlainText);
    lblDescription->setAutoFillBackground(true);
    lblDescription->setBackgroundRole(QPalette::ToolTipBase);
    lblDescription->setForegroundRole(QPalette::ToolTipText);

    Bevel2 = new QFrame(this);
    Bevel2->setObjectName(QStringLiteral("Bevel2"));
    Bevel2->setFrameShape(QFrame::HLine);
    Bevel2->setFrameShadow(QFrame::Sunken);
    Bevel2->setFixedHeight(2);

    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    layout_->addWidget(lblDescription);
    layout_->addWidget(Bevel2);
    layout_->addStretch(1);
}

TDashboardFrame::~TDashboardFrame()
{
    // This keeps the item from calling back into a destroyed frame. It is skipped after
    // ReleaseItem, because the item may already be gone.
    if (item_)
        item_->OnChange = nullptr;
}

void TDashboardFrame::SetView(QWidget* View)
{
    if (view_) {
        layout_->removeWidget(view_);
        // The old view is deleted, not only removed, so the frame holds one view at a time.
        delete view_;
    } else {
        // The first view takes the place of the stretch, which is the last entry the constructor
        // added.
        delete layout_->takeAt(layout_->count() - 1); // the stretch
    }
    view_ = View;
    layout_->addWidget(view_, 1);
}

void TDashboardFrame::BindItem(TDashboardItem* Item)
{
    // Rebinding the same item simply reinstalls its callback, while a different previous item is
    // unhooked first.
    if (item_ && item_ != Item)
        item_->OnChange = nullptr;
    item_ = Item;
    // Item must not be null, because it is dereferenced here.
    item_->OnChange = [this](TDashboardItem* sender) { ItemChange(sender); };
    UpdateDescription();
    ItemChanged(item_);
}

void TDashboardFrame::ReleaseItem()
{
    item_ = nullptr;
}

void TDashboardFrame::ItemChange(TDashboardItem* Sender)
{
    UpdateDescription();
    ItemChanged(Sender);
}

void TDashboardFrame::UpdateDescription()
{
    // An empty description hides both the label and the bevel, so the view moves to the top.
    const QString text = ItemDescriptionText(item_);
    lblDescription->setText(text);
    lblDescription->setVisible(!text.isEmpty());
    Bevel2->setVisible(!text.isEmpty());
}

void TDashboardFrame::ShowDescription()
{
    try {
        UpdateDescription();
    } catch (const Exception&) {
        // A variable that fails: the panel's error label says so when it is used.
    }
}

IDashboardHost* TDashboardFrame::Host() const
{
    auto* panel = dynamic_cast<TDashboardPanelBase*>(parentWidget());
    // This is null when the parent is not a dashboard panel or the panel's owner is not a host.
    return panel ? dynamic_cast<IDashboardHost*>(panel->Owner()) : nullptr;
}

void TDashboardFrame::ApplyVariables(const std::vector<TVariableValue>& Values)
{
    if (IDashboardHost* host = Host())
        host->SetVariables(Values);
}

void TDashboardFrame::ItemChanged(TDashboardItem*) {}

void TDashboardFrame::Print() {}

void TDashboardFrame::PrintTo(QPainter&, const QRect&) {}

void TDashboardFrame::ProjectChanged(TDashboardProject*) {}

} // namespace vornal::desktop
