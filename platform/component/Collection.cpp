/*
 * Items add themselves to a collection in their constructor and leave it in their destructor, so
 * deleting an item is the way a collection shrinks. The collection owns its items and deletes them
 * in Clear and in its own destructor. updateCount_ batches changes: Update runs only while the
 * count is zero, and EndUpdate that brings it back to zero triggers one Changed.
 */
#include "Collection.h"

#include "ClassDescription.h"
#include "ComponentErrors.h"

#include <algorithm>

namespace vornal {

const TClassInfo& TCollection::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TCollection>();
    return info;
}

const TClassInfo& TCollectionItem::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TCollectionItem>();
    return info;
}

TCollection::TCollection(const TClassInfo& itemClass, TPersistent* owner) : itemClass_(&itemClass), owner_(owner) {}

TCollection::~TCollection()
{
    // A nonzero count keeps RemoveItem's Changed from calling Update for each item deleted here.
    updateCount_ = 1; // no change calls while dying
    // Each delete runs the item's destructor, which erases it from items_ through RemoveItem; that
    // is how the loop advances.
    while (!items_.empty())
        delete items_.back();
}

TCollectionItem* TCollection::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return items_[size_t(index)];
}

TCollectionItem* TCollection::Add()
{
    if (!itemClass_->newItem)
        throw EComponentError(QStringLiteral("Cannot create an instance of %1").arg(itemClass_->name));
    TCollectionItem* item = itemClass_->newItem(this);
    // If the item's constructor did not insert it into this collection, SetCollection moves it
    // here.
    if (item->collection_ != this)
        item->SetCollection(this);
    return item;
}

TCollectionItem* TCollection::Insert(int index)
{
    TCollectionItem* item = Add();
    // The item is appended first and then moved; SetIndex clamps, so Insert(99) on three items
    // puts the new one last.
    item->SetIndex(index);
    return item;
}

void TCollection::Delete(int index)
{
    TCollectionItem* item = Items(index);
    // Listeners get cnDeleting before the destructor sends cnExtracting.
    Notify(item, TCollectionNotification::cnDeleting);
    delete item;
}

void TCollection::Clear()
{
    if (items_.empty())
        return;
    // The batch makes Clear produce a single Update(nullptr), from EndUpdate.
    BeginUpdate();
    while (!items_.empty())
        delete items_.back();
    EndUpdate();
}

TCollectionItem* TCollection::FindItemID(int id) const
{
    for (TCollectionItem* item : items_)
        if (item->id_ == id)
            return item;
    return nullptr;
}

void TCollection::BeginUpdate()
{
    ++updateCount_;
}

void TCollection::EndUpdate()
{
    if (--updateCount_ == 0)
        Changed();
}

void TCollection::Assign(const TPersistent* source)
{
    auto* other = dynamic_cast<const TCollection*>(source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    BeginUpdate();
    // The catch keeps BeginUpdate and EndUpdate paired when an Add or an item's Assign throws.
    // Clear nests inside, so it does not update on its own.
    try {
        Clear();
        for (TCollectionItem* item : other->items_)
            Add()->Assign(item);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TCollection::Update(TCollectionItem*) {}

void TCollection::Notify(TCollectionItem*, TCollectionNotification) {}

void TCollection::Changed()
{
    if (updateCount_ == 0)
        Update(nullptr);
}

void TCollection::InsertItem(TCollectionItem* item)
{
    items_.push_back(item);
    item->collection_ = this;
    // IDs rise from 0 and are never reused within a collection, so FindItemID stays unambiguous
    // after deletions.
    item->id_ = nextId_++;
    Notify(item, TCollectionNotification::cnAdded);
    Changed();
}

void TCollection::RemoveItem(TCollectionItem* item)
{
    Notify(item, TCollectionNotification::cnExtracting);
    std::erase(items_, item);
    item->collection_ = nullptr;
    Changed();
}

TCollectionItem::TCollectionItem(TCollection* collection)
{
    if (collection)
        collection->InsertItem(this);
}

TCollectionItem::~TCollectionItem()
{
    if (collection_)
        collection_->RemoveItem(this);
}

void TCollectionItem::SetCollection(TCollection* collection)
{
    if (collection == collection_)
        return;
    if (collection_)
        collection_->RemoveItem(this);
    if (collection)
        collection->InsertItem(this);
}

int TCollectionItem::Index() const
{
    if (!collection_)
        return -1;
    auto& items = collection_->items_;
    return int(std::find(items.begin(), items.end(), this) - items.begin());
}

void TCollectionItem::SetIndex(int index)
{
    int current = Index();
    if (current < 0 || index == current)
        return;
    auto& items = collection_->items_;
    // Out-of-range targets are clamped: -5 becomes 0, and 10 in a list of four becomes 3.
    index = std::clamp(index, 0, int(items.size()) - 1);
    items.erase(items.begin() + current);
    items.insert(items.begin() + index, this);
    // true sends Update(nullptr), because moving an item shifts the positions of the others too.
    Changed(true);
}

void TCollectionItem::Changed(bool allItems)
{
    if (collection_ && collection_->updateCount_ == 0)
        collection_->Update(allItems ? nullptr : this);
}

} // namespace vornal
