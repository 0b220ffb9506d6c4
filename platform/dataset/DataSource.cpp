/*
 * Connects data sets to their followers. A TDataSource registers one observer on its data set and
 * relays every event to each link in links_. Each TDataLink turns those events into RecordChanged
 * or Inactive, depending on whether the data set is open and the source enabled. Links add and
 * remove themselves from their source's list, and each side detaches the other when it is
 * destroyed. TMasterDataLink hands both calls to its callbacks.
 */
#include "DataSource.h"

#include <algorithm>

namespace vornal {

// --- the source ---

TDataSource::~TDataSource()
{
    SetDataSet(nullptr);
    // Iterates over a copy, because SetDataSource erases the link from links_.
    for (TDataLink* link : std::vector<TDataLink*>(links_))
        link->SetDataSource(nullptr);
}

void TDataSource::SetDataSet(TDataSet* dataSet)
{
    if (dataSet == dataSet_)
        return;
    if (dataSet_)
        dataSet_->RemoveObserver(observer_);
    dataSet_ = dataSet;
    // The observer id is 0 when there is no data set.
    observer_ = dataSet_ ? dataSet_->AddObserver([this](TDataEvent event, TField*) { Tell(event); }) : 0;
    Tell(deDataSetChange);
}

void TDataSource::SetEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    Tell(deDataSetChange);
}

void TDataSource::Tell(TDataEvent event)
{
    // Iterates over a copy, since a link's reaction may attach or detach links.
    for (TDataLink* link : std::vector<TDataLink*>(links_))
        link->Tell(event);
}

// --- links ---

TDataLink::~TDataLink()
{
    if (source_)
        std::erase(source_->links_, this);
}

void TDataLink::SetDataSource(TDataSource* source)
{
    if (source == source_)
        return;
    if (source_)
        std::erase(source_->links_, this);
    source_ = source;
    if (source_)
        source_->links_.push_back(this);
    Tell(deDataSetChange);
}

bool TDataLink::Active() const
{
    return source_ && source_->Enabled() && source_->DataSet() && source_->DataSet()->Active();
}

void TDataLink::Tell(TDataEvent event)
{
    const bool active = Active();
    if (!active) {
        // Inactive fires once, on the change from usable to unusable, not on every later event.
        if (wasActive_) {
            wasActive_ = false;
            Inactive();
        }
        return;
    }
    wasActive_ = true;
    const TDataSetState state = DataSet()->State();
    if (state == dsEdit || state == dsInsert || state == dsSetKey || state == dsBlockRead)
        return; // followed once the data set is back in browse
    // An opening data set tells its state first and its records after.
    if (event == deDataSetChange || event == deDataSetScroll || event == deRecordChange)
        RecordChanged();
}

// --- the master link ---

std::vector<TField*> TMasterDataLink::Fields() const
{
    std::vector<TField*> fields;
    if (!DataSet())
        return fields;
    // A name the master lacks makes FieldByName fail, as in the data set's key lookups.
    for (const QString& name : fieldNames_.split(u';', Qt::SkipEmptyParts))
        fields.push_back(&DataSet()->FieldByName(name.trimmed()));
    return fields;
}

void TMasterDataLink::RecordChanged()
{
    if (OnMasterChange)
        OnMasterChange();
}

void TMasterDataLink::Inactive()
{
    if (OnMasterDisable)
        OnMasterDisable();
}

} // namespace vornal
