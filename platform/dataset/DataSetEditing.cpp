// Editing of TDataSet: the edit buffer holds one value per column while an
// edit or insert is pending; the derived class writes it on Post.
#include "DataSet.h"
#include <algorithm>

namespace vornal {

// Edit only copies the current record into the buffer; InternalPost writes it later. Calling it
// while an edit or insert is already pending does nothing. With no current record it becomes
// Insert.
void TDataSet::Edit()
{
    CheckActive();
    if (state_ == dsEdit || state_ == dsInsert)
        return;
    if (!hasRecord_) {
        Insert();
        return;
    }
    if (!GetCanModify())
        Error(dsmsg::DataSetReadOnly);
    if (BeforeEdit)
        BeforeEdit(*this);
    InternalEdit();
    // The buffer gets one entry per field definition, each holding that column's current value, so
    // it starts as an exact copy of the record.
    editValues_.resize(size_t(fieldDefs_.Count()));
    for (int column = 0; column < fieldDefs_.Count(); ++column)
        editValues_[size_t(column)] = GetColumnValue(column);
    editing_ = true;
    // Clearing modified_ means that CheckBrowseMode cancels an edit nobody changed instead of
    // posting it.
    appending_ = modified_ = false;
    SetState(dsEdit);
    if (AfterEdit)
        AfterEdit(*this);
}

void TDataSet::Insert()
{
    BeginInsert(false);
}

void TDataSet::Append()
{
    BeginInsert(true);
}

// CheckBrowseMode runs first, so any pending edit is posted or cancelled before the new record
// starts.
void TDataSet::BeginInsert(bool append)
{
    CheckActive();
    CheckBrowseMode();
    if (!GetCanModify())
        Error(dsmsg::DataSetReadOnly);
    if (BeforeInsert)
        BeforeInsert(*this);
    DoScrollHook(BeforeScroll);
    // Every column starts null. InternalInitRecord may then fill in defaults, and the stale
    // calculated values are cleared.
    editValues_.assign(size_t(fieldDefs_.Count()), Variant::null());
    InternalInitRecord(editValues_);
    std::fill(calcValues_.begin(), calcValues_.end(), Variant::null());
    editing_ = true;
    appending_ = append;
    bof_ = eof_ = false;
    SetState(dsInsert);
    try {
        if (OnNewRecord)
            OnNewRecord(*this);
    } catch (...) {
        // If OnNewRecord throws, Cancel puts the data set back in browse before the exception goes
        // on.
        Cancel();
        throw;
    }
    // This runs after OnNewRecord, so values set by that handler do not count as changes. An
    // untouched new record is cancelled, not posted, by CheckBrowseMode.
    modified_ = false;
    CalculateFields();
    if (AfterInsert)
        AfterInsert(*this);
    DoScrollHook(AfterScroll);
    DataEvent(deDataSetChange);
}

void TDataSet::Post()
{
    CheckActive();
    if (state_ == dsSetKey) {
        LeaveSetKey();
        return;
    }
    if (state_ != dsEdit && state_ != dsInsert)
        return;
    if (BeforePost)
        BeforePost(*this);
    CheckRequiredFields();
    // Edit maps to pmEdit; an insert started by Append maps to pmAppend, and any other insert to
    // pmInsert.
    const TPostMode mode = state_ == dsEdit ? pmEdit : appending_ ? pmAppend : pmInsert;
    InternalPost(mode, editValues_); // on failure the edit stays pending
    // The state is reset only after InternalPost returns.
    editing_ = appending_ = modified_ = false;
    editValues_.clear();
    hasRecord_ = true;
    bof_ = eof_ = false;
    SetState(dsBrowse);
    CalculateFields();
    if (AfterPost)
        AfterPost(*this);
    DataEvent(deDataSetChange);
}

void TDataSet::Cancel()
{
    if (active_ && state_ == dsSetKey) {
        LeaveSetKey();
        return;
    }
    if (!active_ || (state_ != dsEdit && state_ != dsInsert))
        return;
    if (BeforeCancel)
        BeforeCancel(*this);
    InternalCancel();
    editing_ = appending_ = modified_ = false;
    editValues_.clear();
    SetState(dsBrowse);
    // A cancelled insert on a data set that had no record leaves the cursor at both ends.
    if (hasRecord_)
        CalculateFields();
    else
        bof_ = eof_ = true;
    if (AfterCancel)
        AfterCancel(*this);
    DataEvent(deDataSetChange);
}

void TDataSet::Delete()
{
    CheckActive();
    // Deleting a record that is still being inserted just throws the buffer away.
    if (state_ == dsInsert) {
        Cancel();
        return;
    }
    if (!hasRecord_)
        Error(dsmsg::DataSetEmpty);
    if (!GetCanModify())
        Error(dsmsg::DataSetReadOnly);
    if (BeforeDelete)
        BeforeDelete(*this);
    DoScrollHook(BeforeScroll);
    InternalDelete();
    editing_ = appending_ = modified_ = false;
    editValues_.clear();
    SetState(dsBrowse);
    // The record that followed, else the new last one.
    hasRecord_ = false;
    // Example: deleting record 3 of 3 finds no next record, so the cursor goes to the end and
    // fetches backward, landing on the new record 2. If none is left, bof and eof are both set.
    bool found = FetchRecord(gmNext) == grOK;
    if (!found) {
        InternalLast();
        found = FetchRecord(gmPrior) == grOK;
    }
    hasRecord_ = found;
    bof_ = eof_ = !found;
    if (AfterDelete)
        AfterDelete(*this);
    DoScrollHook(AfterScroll);
    DataEvent(deDataSetChange);
}

void TDataSet::LeaveSetKey()
{
    SetState(dsBrowse);
    DataEvent(deDataSetChange);
}

void TDataSet::CheckBrowseMode()
{
    CheckActive();
    if (state_ == dsSetKey) {
        LeaveSetKey();
        return;
    }
    if (state_ != dsEdit && state_ != dsInsert)
        return;
    // A changed edit is posted and an unchanged one is discarded.
    if (modified_)
        Post();
    else
        Cancel();
}

void TDataSet::AppendRecord(const std::vector<Variant>& values)
{
    Append();
    try {
        // Surplus values are ignored. Fields past the end of values keep whatever
        // InternalInitRecord and OnNewRecord gave them.
        const int count = std::min(int(values.size()), fields_.Count());
        for (int i = 0; i < count; ++i)
            fields_[i]->SetValue(values[size_t(i)]);
        Post();
    } catch (...) {
        Cancel();
        throw;
    }
}

void TDataSet::CheckRequiredFields()
{
    // Calculated and read-only fields are skipped, since the user cannot fill them.
    for (const auto& field : fields_)
        if (!field->Calculated() && field->Required() && !field->ReadOnly() && field->IsNull())
            Error(dsmsg::FieldRequired.arg(field->DisplayName()));
}

// The base class has no storage, so both writes are refused as read-only.
void TDataSet::InternalPost(TPostMode, const std::vector<Variant>&)
{
    Error(dsmsg::DataSetReadOnly);
}

void TDataSet::InternalDelete()
{
    Error(dsmsg::DataSetReadOnly);
}

} // namespace vornal
