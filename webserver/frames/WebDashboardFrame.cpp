/*
 * Keeps the table that binds item classes to their web frames, guarded by a read-write lock, and
 * implements the frame base class. BindItem stores the item and points its OnChange at ItemChange,
 * which passes the item to the virtual ItemChanged. BindItem then calls ItemChanged once itself,
 * so the item is rendered as soon as it is bound. ItemRefreshed and ApplyVariables only forward to
 * the panel that holds the frame. The destructor removes the callback, so the item cannot call
 * into a frame that no longer exists.
 */
#include "WebDashboardFrame.h"

#include "DashboardInterfaces.h"
#include "DashboardItem.h"

#include <QReadWriteLock>

#include <vector>

namespace vornal::web {

namespace {

std::vector<TWebDashboardClass>& frameRegistry()
{
    // A function-local static is built on first use, so a registration made while other files are
    // statically initialised still finds the table ready.
    static std::vector<TWebDashboardClass> registry;
    return registry;
}

QReadWriteLock& frameRegistryLock()
{
    static QReadWriteLock lock;
    return lock;
}

} // namespace

TWebDashboardFrame::TWebDashboardFrame(IWebFramePanel& panel, QString name) : Region(std::move(name)), panel_(panel)
{
    setScrollBars(false);
}

TWebDashboardFrame::~TWebDashboardFrame()
{
    if (item_)
        item_->OnChange = nullptr;
}

void TWebDashboardFrame::ItemRefreshed()
{
    panel_.UpdateDescription();
}

void TWebDashboardFrame::ItemChanged(TDashboardItem*) {}

void TWebDashboardFrame::ProjectChanged(TDashboardProject*) {}

void TWebDashboardFrame::BindItem(TDashboardItem* Item)
{
    item_ = Item;
    if (item_)
        item_->OnChange = [this](TDashboardItem* sender) { ItemChange(sender); };
    ItemChanged(item_);
}

void TWebDashboardFrame::ItemChange(TDashboardItem* Sender)
{
    ItemChanged(Sender);
}

void TWebDashboardFrame::ApplyVariables(const std::vector<TVariableValue>& Values)
{
    panel_.ApplyVariables(Values);
}

void RegisterWebDashboardClass(TWebDashboardClass Entry)
{
    QWriteLocker lock(&frameRegistryLock());
    frameRegistry().push_back(std::move(Entry));
}

const TWebDashboardClass* FindWebDashboardClass(const TClassInfo& ItemClass)
{
    QReadLocker lock(&frameRegistryLock());
    // The search is linear and goes in registration order, so when a class descends from two
    // registered classes, the one registered first wins.
    for (const TWebDashboardClass& entry : frameRegistry())
        if (ItemClass.InheritsFrom(*entry.ItemClass))
            return &entry;
    return nullptr;
}

} // namespace vornal::web
