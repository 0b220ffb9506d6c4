/*
 * Carries a data set through opening and closing, binds its fields to the field definitions, and
 * routes every field read and write to one of three places: the edit buffer, the calculated values
 * or the derived class's loaded record. Open runs InternalOpen, creates default fields when none
 * were added, binds them and moves to the first visible record; Close undoes this, and
 * ReleaseFields unbinds the fields. Filter setters share one pattern that ends in FilterChanged.
 * Views are told through a shared observer list that is replaced whole on each change, while
 * TStateGuard switches the state for a while without telling anyone.
 */
#include "DataSet.h"
#include "BlockingWork.h"
#include "DataSource.h"
#include "FieldKinds.h"
#include <algorithm>
#include <atomic>

namespace vornal {

// A passing state (calculating, filtering) that views are not told about.
class TDataSet::TStateGuard {
public:
    // Keeps the old state and puts it back in the destructor, so it returns even when the guarded
    // callback throws; StateChanged and DataEvent are not called either way.
    TStateGuard(TDataSet& dataSet, TDataSetState state) : dataSet_(dataSet), saved_(dataSet.state_)
    {
        dataSet.state_ = state;
    }
    ~TStateGuard() { dataSet_.state_ = saved_; }
    TStateGuard(const TStateGuard&) = delete;
    TStateGuard& operator=(const TStateGuard&) = delete;

private:
    TDataSet& dataSet_;
    TDataSetState saved_;
};

TDataSet::TDataSet() : fieldDefs_(*this)
{
    // Gives the new data set a generation value from the shared counter, so it never starts on a
    // value another data set holds.
    FieldsChanged();
}

TDataSet::~TDataSet()
{
    // Moves the list out before calling, so a notification that calls RemoveFreeNotification does
    // not change the vector being walked.
    const auto notifications = std::move(freeNotifications_);
    for (const auto& notification : notifications)
        notification.second();
}

// --- opening ---

void TDataSet::Open()
{
    if (active_)
        return;
    if (BeforeOpen)
        BeforeOpen(*this);
    state_ = dsOpening;
    try {
        {
            // Only the query itself runs inside the BlockingWork scope; binding fields and moving
            // run after it ends.
            BlockingWork wait; // the query runs: other pages may be built meanwhile
            InternalOpen();
        }
        // Default fields are made only when no persistent field exists; defaultFields_ tells
        // ReleaseFields to destroy them again on close.
        if (fields_.Count() == 0)
            CreateDefaultFields();
        BindFields();
        FieldsChanged();
        if (filterEvaluator_)
            filterEvaluator_->Reset(filterText_, filterOptions_);
        // active_ and dsBrowse are set before MoveFirst loads the first visible record.
        active_ = true;
        state_ = dsBrowse;
        MoveFirst();
    } catch (...) {
        // Any failure leaves the data set inactive; InternalClose is tried with its own error
        // swallowed, so the first exception is the one rethrown.
        active_ = false;
        state_ = dsInactive;
        hasRecord_ = false;
        try {
            InternalClose();
        } catch (...) {
        }
        ReleaseFields();
        throw;
    }
    // Views and AfterOpen hear of the open only after it succeeded; AfterScroll runs only when a
    // record was loaded.
    DataEvent(deUpdateState);
    if (AfterOpen)
        AfterOpen(*this);
    if (hasRecord_)
        DoScrollHook(AfterScroll);
    DataEvent(deDataSetChange);
}

void TDataSet::CloseOnDestroy(const std::function<void(const Exception&)>& failed)
{
    // With destroying_ set, Close skips BeforeClose and AfterClose, and DataEvent returns at once.
    destroying_ = true;
    try {
        Close();
    } catch (const Exception& e) {
        if (failed)
            failed(e);
    } catch (...) {
        // the source failed to close; nothing is left to tell
    }
}

void TDataSet::Close()
{
    if (!active_)
        return;
    if (BeforeClose && !destroying_)
        BeforeClose(*this);
    // A pending edit or insert is dropped unposted.
    editing_ = appending_ = modified_ = false;
    editValues_.clear();
    active_ = false;
    const TDataSetState previous = state_;
    state_ = dsInactive;
    blockReadSize_ = 0;
    hasRecord_ = false;
    bof_ = eof_ = true;
    StateChanged(previous);
    try {
        InternalClose();
    } catch (...) {
        ReleaseFields();
        DataEvent(deUpdateState);
        throw;
    }
    ReleaseFields();
    DataEvent(deUpdateState);
    if (AfterClose && !destroying_)
        AfterClose(*this);
    DataEvent(deDataSetChange);
}

// --- fields ---

TField& TDataSet::FieldByName(const QString& name) const
{
    TField* field = fields_.FindField(name);
    if (!field)
        Error(dsmsg::FieldNotFound.arg(name));
    return *field;
}

TField& TDataSet::AddField(std::unique_ptr<TField> field)
{
    CheckInactive();
    if (fields_.FindField(field->FieldName()))
        Error(QStringLiteral("Duplicate field name '%1'").arg(field->FieldName()));
    field->dataSet_ = this;
    fields_.fields_.push_back(std::move(field));
    FieldsChanged();
    return *fields_.fields_.back();
}

TField& TDataSet::AddField(const QString& name, TFieldType type, int size, TFieldKind kind)
{
    std::unique_ptr<TField> field = CreateField(type);
    field->SetFieldName(name);
    if (size > 0)
        field->SetSize(size);
    field->SetFieldKind(kind);
    return AddField(std::move(field));
}

void TDataSet::RemoveField(TField& field)
{
    CheckInactive();
    auto& list = fields_.fields_;
    // The removed field is destroyed with its unique_ptr, so the reference passed in dangles
    // afterwards.
    list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& f) { return f.get() == &field; }), list.end());
    FieldsChanged();
}

void TDataSet::ClearFields()
{
    CheckInactive();
    fields_.fields_.clear();
    defaultFields_ = false;
    FieldsChanged();
}

void TDataSet::FieldsChanged()
{
    // One counter for every data set makes each value unique across them and new at each call.
    static std::atomic<quint64> counter{0};
    fieldsGeneration_ = ++counter;
}

void TDataSet::CreateDefaultFields()
{
    defaultFields_ = true;
    for (const TFieldDef& def : fieldDefs_)
        def.CreateField(*this);
}

void TDataSet::BindFields()
{
    // Calculated fields get calcIndex_ in list order and fieldNo_ 0; data fields get their column
    // plus 1, so 0 means unbound. With definitions A,B,C and fields C, Calc1, A: C gets fieldNo_
    // 3, Calc1 calcIndex_ 0, A fieldNo_ 1.
    calcFieldCount_ = 0;
    for (const auto& field : fields_) {
        if (field->Calculated()) {
            field->fieldNo_ = 0;
            field->calcIndex_ = calcFieldCount_++;
            continue;
        }
        const int column = fieldDefs_.IndexOf(field->FieldName());
        // A persistent field with no matching definition makes Open fail; its catch releases the
        // fields.
        if (column < 0)
            Error(dsmsg::FieldNotFound.arg(field->FieldName()));
        field->fieldNo_ = column + 1;
        field->calcIndex_ = -1;
    }
    calcValues_.assign(size_t(calcFieldCount_), Variant::null());
}

void TDataSet::ReleaseFields()
{
    for (const auto& field : fields_) {
        field->fieldNo_ = 0;
        field->calcIndex_ = -1;
    }
    // Only default fields are destroyed; persistent ones stay, unbound, for the next open.
    if (defaultFields_) {
        fields_.fields_.clear();
        defaultFields_ = false;
    }
    calcValues_.clear();
    calcFieldCount_ = 0;
    FieldsChanged();
}

Variant TDataSet::GetFieldData(const TField& field) const
{
    if (field.calcIndex_ >= 0)
        return hasRecord_ || editing_ ? calcValues_[size_t(field.calcIndex_)] : Variant::null();
    if (field.fieldNo_ <= 0)
        return Variant::null();
    const int column = field.fieldNo_ - 1;
    // While editing, data fields read the edit buffer by column unless readLoaded_ is set for a
    // view read.
    if (editing_ && !readLoaded_)
        return editValues_[size_t(column)];
    if (!hasRecord_)
        return Variant::null();
    return GetColumnValue(column);
}

void TDataSet::SetFieldData(TField& field, const Variant& value)
{
    CheckActive();
    if (field.calcIndex_ >= 0) {
        // Calculated fields accept writes while editing and in the internal states that compute or
        // test values; elsewhere NotEditing is raised.
        switch (state_) {
        case dsEdit:
        case dsInsert:
        case dsSetKey:
        case dsCalcFields:
        case dsFilter:
        case dsNewValue:
        case dsInternalCalc: break;
        default: Error(dsmsg::NotEditing);
        }
        calcValues_[size_t(field.calcIndex_)] = value;
        if (state_ == dsEdit || state_ == dsInsert)
            DataEvent(deFieldChange, &field);
        return;
    }
    // Data fields need both a pending edit and the edit or insert state.
    if (!editing_ || (state_ != dsEdit && state_ != dsInsert))
        Error(dsmsg::NotEditing);
    if (field.ReadOnly())
        Error(dsmsg::FieldReadOnly.arg(field.DisplayName()));
    editValues_[size_t(field.fieldNo_ - 1)] = value;
    modified_ = true;
    // Each data field change recomputes the calculated fields when autoCalcFields_ is set.
    if (autoCalcFields_)
        CalculateFields();
    DataEvent(deFieldChange, &field);
}

void TDataSet::CalculateFields()
{
    if (calcFieldCount_ == 0)
        return;
    // Values computed from the loaded record (not an edit) may be kept.
    const bool loaded = hasRecord_ && !editing_;
    if (loaded && RecallCalculatedValues(calcValues_))
        return;
    // Reset to null first, so a handler that sets only some fields leaves the rest null.
    std::fill(calcValues_.begin(), calcValues_.end(), Variant::null());
    if (!OnCalcFields)
        return;
    {
        // The handler runs in dsCalcFields, which SetFieldData accepts for calculated fields; the
        // state returns afterwards even on a throw.
        TStateGuard guard(*this, dsCalcFields);
        OnCalcFields(*this);
    }
    if (loaded)
        KeepCalculatedValues(calcValues_);
}

// --- filtering ---

void TDataSet::SetFilter(const QString& text)
{
    // An unchanged value does nothing; when the filter is live, CheckBrowseMode first posts or
    // cancels an edit, and FilterChanged then repositions on the new set of records.
    if (text == filterText_)
        return;
    if (active_ && filtered_)
        CheckBrowseMode();
    filterText_ = text;
    if (filterEvaluator_)
        filterEvaluator_->Reset(filterText_, filterOptions_);
    if (active_ && filtered_)
        FilterChanged();
}

void TDataSet::SetFiltered(bool filtered)
{
    if (filtered == filtered_)
        return;
    // Toggling Filtered changes the visible records whenever the data set is open, not only while
    // filtering.
    if (active_)
        CheckBrowseMode();
    filtered_ = filtered;
    if (active_)
        FilterChanged();
}

void TDataSet::SetFilterOptions(TFilterOptions options)
{
    if (options == filterOptions_)
        return;
    if (active_ && filtered_)
        CheckBrowseMode();
    filterOptions_ = options;
    if (filterEvaluator_)
        filterEvaluator_->Reset(filterText_, filterOptions_);
    if (active_ && filtered_)
        FilterChanged();
}

void TDataSet::SetOnFilterRecord(TFilterRecordEvent handler)
{
    // A handler cannot be compared, so every call refilters a live filter.
    if (active_ && filtered_)
        CheckBrowseMode();
    onFilterRecord_ = std::move(handler);
    if (active_ && filtered_)
        FilterChanged();
}

void TDataSet::SetFilterEvaluator(std::unique_ptr<IFilterEvaluator> evaluator)
{
    if (active_ && filtered_)
        CheckBrowseMode();
    filterEvaluator_ = std::move(evaluator);
    if (filterEvaluator_)
        filterEvaluator_->Reset(filterText_, filterOptions_);
    if (active_ && filtered_)
        FilterChanged();
}

void TDataSet::FilterChanged()
{
    ResetCursor();
}

IFilterEvaluator* TDataSet::EnsureFilterEvaluator()
{
    // Created from the factory only when none was installed; the factory may give none.
    if (!filterEvaluator_ && FilterEvaluatorFactory()) {
        filterEvaluator_ = FilterEvaluatorFactory()(*this);
        if (filterEvaluator_)
            filterEvaluator_->Reset(filterText_, filterOptions_);
    }
    return filterEvaluator_.get();
}

bool TDataSet::AcceptRecord()
{
    if (!IsFiltering())
        return true;
    TStateGuard guard(*this, dsFilter);
    bool accept = true;
    // The filter text decides first and OnFilterRecord may then overturn it; an empty text skips
    // the evaluator, a non-empty one without an evaluator is an error.
    if (!filterText_.isEmpty()) {
        IFilterEvaluator* evaluator = EnsureFilterEvaluator();
        if (!evaluator)
            Error(dsmsg::NoFilterEvaluator);
        accept = evaluator->Evaluate(*this);
    }
    if (onFilterRecord_)
        onFilterRecord_(*this, accept);
    return accept;
}

// --- views ---

int TDataSet::AddObserver(TDataObserver observer)
{
    // Copy on write: a new vector replaces the pointer, so a DataEvent already walking the old
    // list keeps its own snapshot.
    auto observers = observers_ ? std::make_shared<std::vector<Observer>>(*observers_)
                                : std::make_shared<std::vector<Observer>>();
    observers->push_back({nextObserverId_, std::move(observer)});
    observers_ = std::move(observers);
    return nextObserverId_++;
}

void TDataSet::RemoveObserver(int id)
{
    if (!observers_)
        return;
    auto observers = std::make_shared<std::vector<Observer>>(*observers_);
    std::erase_if(*observers, [id](const Observer& o) { return o.id == id; });
    // An empty list becomes null so DataEvent returns early.
    observers_ = observers->empty() ? nullptr : std::move(observers);
}

int TDataSet::AddFreeNotification(std::function<void()> notify)
{
    // Ids come from the same counter as observer ids.
    freeNotifications_.emplace_back(nextObserverId_, std::move(notify));
    return nextObserverId_++;
}

void TDataSet::RemoveFreeNotification(int id)
{
    std::erase_if(freeNotifications_, [id](const auto& notification) { return notification.first == id; });
}

void TDataSet::EnableControls()
{
    // An extra EnableControls at zero is ignored; only the last one, and only if an event was held
    // back, sends one deDataSetChange.
    if (disableCount_ == 0 || --disableCount_ > 0 || !pendingChange_)
        return;
    pendingChange_ = false;
    DataEvent(deDataSetChange);
}

void TDataSet::DataEvent(TDataEvent event, TField* field)
{
    if (destroying_)
        return;
    // While disabled, every event, field changes included, is reduced to a pending flag and later
    // one deDataSetChange.
    if (disableCount_ > 0) {
        pendingChange_ = true;
        return;
    }
    if (state_ == dsBlockRead && event != deUpdateState)
        return; // told once when the block read ends
    if (!observers_)
        return;
    // Observers may add or remove observers while being told: those told
    // are the ones there when the event came.
    const std::shared_ptr<const std::vector<Observer>> observers = observers_;
    for (const Observer& observer : *observers)
        observer.callback(event, field);
}

void TDataSet::SetState(TDataSetState state)
{
    if (state_ == state)
        return;
    const TDataSetState previous = state_;
    state_ = state;
    StateChanged(previous);
    DataEvent(deUpdateState);
}

void TDataSet::SetBlockReadSize(int size)
{
    // A negative size counts as 0.
    size = std::max(size, 0);
    if (size == blockReadSize_)
        return;
    // On a closed data set the size is only stored; Close sets it back to 0.
    if (!active_) {
        blockReadSize_ = size;
        return;
    }
    // CheckBrowseMode runs only when entering; a new size while already in block read just
    // replaces the old one.
    if (size > 0) {
        if (state_ != dsBlockRead)
            CheckBrowseMode();
        blockReadSize_ = size;
        SetState(dsBlockRead);
        return;
    }
    blockReadSize_ = 0;
    SetState(dsBrowse);
    // Leaving recomputes the calculated fields of the record the block read stopped on, then views
    // get one change event.
    if (hasRecord_)
        CalculateFields();
    DataEvent(deDataSetChange);
}

bool TDataSet::IsLinkedTo(const TDataSource* source) const
{
    // A chain of masters is short; the bound stops a loop made elsewhere.
    for (int depth = 0; source && depth < 64; ++depth) {
        const TDataSet* dataSet = source->DataSet();
        if (!dataSet)
            return false;
        if (dataSet == this)
            return true;
        source = dataSet->GetDataSource();
    }
    return false;
}

// --- blob streams and errors ---

namespace {
TDataSetExceptionHandler& ExceptionHandler()
{
    // A function-local static, built on first use.
    static TDataSetExceptionHandler handler;
    return handler;
}
} // namespace

void SetDataSetExceptionHandler(TDataSetExceptionHandler handler)
{
    ExceptionHandler() = std::move(handler);
}

std::unique_ptr<TBlobStream> TDataSet::CreateBlobStream(TField& field, TBlobStreamMode mode)
{
    return std::make_unique<TFieldBlobStream>(*this, field, mode);
}

void TDataSet::InternalHandleException(const Exception& error)
{
    // Without an installed handler the error goes to qWarning.
    if (ExceptionHandler())
        ExceptionHandler()(error);
    else
        qWarning("%s", error.what());
}

// --- checks ---

void TDataSet::Error(const QString& message) const
{
    // A data set named "Query1" turns message m into "Query1: m"; an unnamed one throws m
    // unchanged.
    throw EDatabaseError(name_.isEmpty() ? message : name_ + QStringLiteral(": ") + message);
}

void TDataSet::CheckActive() const
{
    if (!active_)
        Error(dsmsg::DataSetClosed);
}

void TDataSet::CheckInactive() const
{
    if (active_)
        Error(dsmsg::DataSetOpen);
}

} // namespace vornal
