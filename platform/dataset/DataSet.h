#pragma once
// The data-set framework: a cursor over records with typed fields, calculated
// fields, filters, bookmarks, Locate/Lookup, editing where the data set allows
// it, direct row access for views, and change notifications to those views.
//
// Derived classes supply a cursor (the protected "cursor protocol" below): open
// and close, move before the first or after the last record, load the next or
// prior record, read a column of the loaded record, bookmarks, and, when they
// allow editing, post and delete. Random-access sources derive from
// TRowDataSet instead, which implements the protocol over record numbers.
#include "BlobStream.h"
#include "DataSetError.h"
#include "Field.h"
#include "FieldDefs.h"
#include "FilterEvaluator.h"
#include "FormatSettings.h"
#include "Variant.h"
#include <QByteArray>
#include <QFlags>
#include <functional>
#include <memory>
#include <vector>

namespace vornal {

enum TDataSetState {
    dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter, dsNewValue,
    dsOldValue, dsCurValue, dsBlockRead, dsInternalCalc, dsOpening
};

// What views are told. deFieldChange carries the field; the others none.
enum TDataEvent { deFieldChange, deRecordChange, deDataSetChange, deDataSetScroll, deLayoutChange, deUpdateState };

enum TLocateOption { loCaseInsensitive = 0x1, loPartialKey = 0x2 };
Q_DECLARE_FLAGS(TLocateOptions, TLocateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TLocateOptions)

using TBookmark = QByteArray;

class TDataSet;
class TDataSource;
class TColumnStore;
using TDataSetNotifyEvent = std::function<void(TDataSet&)>;
using TFilterRecordEvent = std::function<void(TDataSet&, bool& accept)>;
using TDataObserver = std::function<void(TDataEvent event, TField* field)>;

// What the default InternalHandleException does with an error; the
// application installs one that shows it (the default writes it to the log).
using TDataSetExceptionHandler = std::function<void(const Exception& error)>;
void SetDataSetExceptionHandler(TDataSetExceptionHandler handler);

class TDataSet {
public:
    TDataSet();
    virtual ~TDataSet(); // derived classes call CloseOnDestroy() in their destructor
    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;

    // Name used as the prefix of error messages ("Query1: ...").
    QString Name() const { return name_; }
    void SetName(const QString& name) { name_ = name; }
    const FormatSettings& formatSettings() const { return formatSettings_; }
    void SetFormatSettings(const FormatSettings& settings) { formatSettings_ = settings; }

    // Opening and state
    void Open();
    void Close();
    bool Active() const { return active_; }
    void SetActive(bool active) { active ? Open() : Close(); }
    TDataSetState State() const { return state_; }

    // Field definitions and fields. Fields added before opening are persistent
    // and bound to the definitions by name; without any, the open creates one
    // default field per definition and drops them on close.
    TFieldDefs& FieldDefs() { return fieldDefs_; }
    const TFieldDefs& FieldDefs() const { return fieldDefs_; }
    const TFields& Fields() const { return fields_; }
    int FieldCount() const { return fields_.Count(); }
    TField* FindField(const QString& name) const { return fields_.FindField(name); }
    TField& FieldByName(const QString& name) const;
    TField& AddField(std::unique_ptr<TField> field);
    TField& AddField(const QString& name, TFieldType type, int size = 0, TFieldKind kind = fkData);
    void RemoveField(TField& field);
    void ClearFields();
    bool DefaultFields() const { return defaultFields_; }
    // Changes whenever the fields or their names may have changed, and at
    // every open and close; no two data sets share a value, so a reader can
    // keep the fields it found by name while the value stays.
    quint64 FieldsGeneration() const { return fieldsGeneration_; }

    // Navigation. Bof after First or a Prior that found nothing; Eof after Last
    // or a Next that found nothing; both on an empty data set.
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance); // records actually moved, signed
    bool Bof() const { return bof_; }
    bool Eof() const { return eof_; }
    bool IsEmpty() const { return !hasRecord_ && !editing_; }
    int RecordCount();
    int RecNo();
    void SetRecNo(int recNo);

    // Direct access for grids and pagers: the records that navigation visits, by
    // position from 0, read without moving the cursor or telling views.
    int ViewCount();
    int ViewIndex(); // position of the current record, -1 when there is none
    // values receives one value per field of Fields(), calculated ones included.
    void ReadViewRow(int index, std::vector<Variant>& values);
    // Rows on demand: a data set that reads its source in batches has the view
    // rows fetched so far; CanFetchMore tells whether the source holds more and
    // FetchMore reads the next batch. Others have every row from the start.
    int FetchedViewCount();
    bool CanFetchMore();
    void FetchMore();

    // Bookmarks: an empty bookmark marks no record.
    TBookmark GetBookmark();
    void GotoBookmark(const TBookmark& bookmark);
    bool BookmarkValid(const TBookmark& bookmark);
    int CompareBookmarks(const TBookmark& a, const TBookmark& b) const;

    // Searching. keyFields are names separated by ";", one value per name. A
    // class that overrides Locate or Lookup brings the one-key forms back with
    // "using TDataSet::Locate;".
    virtual bool Locate(const QString& keyFields, const std::vector<Variant>& keyValues, TLocateOptions options = {});
    bool Locate(const QString& keyField, const Variant& keyValue, TLocateOptions options = {})
    {
        return Locate(keyField, std::vector<Variant>{keyValue}, options);
    }
    // Value of resultField in the first matching record; null when none matches.
    // The cursor stays where it was.
    virtual Variant Lookup(const QString& keyFields, const std::vector<Variant>& keyValues, const QString& resultField);
    Variant Lookup(const QString& keyField, const Variant& keyValue, const QString& resultField)
    {
        return Lookup(keyField, std::vector<Variant>{keyValue}, resultField);
    }

    // Filtering: with Filtered set, the Filter text (through the filter
    // evaluator) and then OnFilterRecord decide which records navigation visits.
    QString Filter() const { return filterText_; }
    void SetFilter(const QString& text);
    bool Filtered() const { return filtered_; }
    void SetFiltered(bool filtered);
    TFilterOptions FilterOptions() const { return filterOptions_; }
    void SetFilterOptions(TFilterOptions options);
    void SetOnFilterRecord(TFilterRecordEvent handler);
    void SetFilterEvaluator(std::unique_ptr<IFilterEvaluator> evaluator);
    IFilterEvaluator* FilterEvaluator() const { return filterEvaluator_.get(); }

    // Editing
    bool CanModify() const { return active_ && GetCanModify(); }
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    // Posts an edit that changed a field, cancels one that did not; leaves the
    // set-key state.
    void CheckBrowseMode();
    bool Modified() const { return modified_; }
    // Append, assign the values to the fields in order, Post.
    void AppendRecord(const std::vector<Variant>& values);
    // Recalculate calculated fields whenever a data field changes while editing.
    bool AutoCalcFields() const { return autoCalcFields_; }
    void SetAutoCalcFields(bool value) { autoCalcFields_ = value; }

    // Block reads: a size above 0 on an open data set enters dsBlockRead, in
    // which moves run without scroll hooks or view events; 0 leaves it and
    // tells the views once.
    int BlockReadSize() const { return blockReadSize_; }
    void SetBlockReadSize(int size);

    // The data source this data set follows (a master), if any.
    virtual TDataSource* GetDataSource() const { return nullptr; }
    // Whether following source would lead back to this data set.
    bool IsLinkedTo(const TDataSource* source) const;

    // Views
    int AddObserver(TDataObserver observer);
    void RemoveObserver(int id);
    // Called from the destructor, so that a view holding the data set drops
    // it; a view that goes first removes its notification.
    int AddFreeNotification(std::function<void()> notify);
    void RemoveFreeNotification(int id);
    void DisableControls() { ++disableCount_; }
    // The last one tells the views once about what happened meanwhile.
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }

    // A stream over a blob or memo field; by default over the field's value.
    virtual std::unique_ptr<TBlobStream> CreateBlobStream(TField& field, TBlobStreamMode mode);
    // An error that cannot be raised where it happened (a stream committing in
    // its destructor) goes here.
    void HandleException(const Exception& error) { InternalHandleException(error); }

    // Field access; used by TField. Virtual for data sets with states of their own.
    virtual Variant GetFieldData(const TField& field) const;
    virtual void SetFieldData(TField& field, const Variant& value);
    // Where GetFieldData would read a data field of the loaded record, when
    // the data set keeps its rows in a column store: the store, the row and
    // the column; null otherwise.
    const TColumnStore* StoredCell(const TField& field, int& row, int& column) const
    {
        if (field.calcIndex_ >= 0 || field.fieldNo_ <= 0 || !hasRecord_ || (editing_ && !readLoaded_))
            return nullptr;
        column = field.fieldNo_ - 1;
        return LoadedRowStore(row);
    }

    // Hooks, called where the classic data set calls them.
    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    TDataSetNotifyEvent OnNewRecord;
    TDataSetNotifyEvent OnCalcFields; // per record, in the dsCalcFields state

protected:
    enum TGetMode { gmNext, gmPrior };
    enum TGetResult { grOK, grBOF, grEOF };
    enum TPostMode { pmEdit, pmInsert, pmAppend };
    // A position to come back to after scanning; row is free for the derived
    // class (TRowDataSet keeps its record number there).
    struct TCursorMark {
        bool hasRecord = false;
        qint64 row = -1;
        TBookmark bookmark;
    };

    // --- cursor protocol ---
    // Open the source, fill FieldDefs, leave the cursor before the first record.
    virtual void InternalOpen() = 0;
    virtual void InternalClose() = 0;
    // FieldDefs().Update() on a closed data set; default: keep the definitions.
    virtual void InternalInitFieldDefs() {}
    virtual void InternalFirst() = 0; // before the first record
    virtual void InternalLast() = 0;  // after the last record
    // Move to the next or prior record and load it; grEOF/grBOF when there is none.
    virtual TGetResult InternalGetRecord(TGetMode mode) = 0;
    // Value of a column (index in FieldDefs) of the loaded record.
    virtual Variant GetColumnValue(int column) const = 0;
    // The store and row that GetColumnValue reads, for data sets that keep
    // their rows in a column store; a class that overrides GetFieldData or
    // GetColumnValue gives none (the default).
    virtual const TColumnStore* LoadedRowStore(int& row) const
    {
        (void)row;
        return nullptr;
    }
    virtual TBookmark InternalGetBookmark() const = 0;
    // Position on and load the record; EDatabaseError when it no longer exists.
    virtual void InternalGotoBookmark(const TBookmark& bookmark) = 0;
    virtual bool InternalBookmarkValid(const TBookmark& bookmark) const;
    virtual int InternalCompareBookmarks(const TBookmark& a, const TBookmark& b) const;
    // Marks default to bookmarks.
    virtual TCursorMark MarkPosition() const;
    virtual void ReturnToMark(const TCursorMark& mark);
    virtual int GetRecordCount() = 0;
    virtual int GetRecNo(); // default: ViewIndex() + 1
    // Load the record with that number (from 1); false leaves the cursor where it was.
    virtual bool LoadRecNo(int recNo);
    // Direct row access; the defaults walk the cursor.
    virtual int GetViewCount();
    virtual int GetViewIndex();
    virtual bool LoadViewRecord(int index); // load the record at that position
    virtual int GetFetchedViewCount() { return GetViewCount(); }
    virtual bool GetCanFetchMore() { return false; }
    virtual void InternalFetchMore() {}

    // --- editing protocol (read-only unless GetCanModify says otherwise) ---
    virtual bool GetCanModify() const { return false; }
    virtual void InternalEdit() {}
    // Values of a new record; columns arrive all null.
    virtual void InternalInitRecord(std::vector<Variant>& columns) { (void)columns; }
    // Write the record; afterwards the posted record is the loaded one. For
    // pmInsert the loaded record is the one the new record goes before.
    virtual void InternalPost(TPostMode mode, const std::vector<Variant>& columns);
    // Remove the loaded record and leave the cursor just before the record that
    // followed it.
    virtual void InternalDelete();
    virtual void InternalCancel() {}
    // Default: the process-wide handler of DataSetExceptionHandler.
    virtual void InternalHandleException(const Exception& error);

    // After the filter rejected a record on a move: true ends the move there
    // (Eof moving forward, Bof backward), for a data set that knows no later
    // record can pass.
    virtual bool EndAfterRejected(TGetMode mode) { (void)mode; return false; }
    // After a record of a Locate or Lookup scan did not match: true ends the
    // scan (nothing found), for a data set whose order proves no later match.
    virtual bool ScanPassedKeys(const std::vector<TField*>& fields, const std::vector<Variant>& values,
                                TLocateOptions options)
    {
        (void)fields; (void)values; (void)options;
        return false;
    }
    // After the state changed from previous (views are told afterwards).
    virtual void StateChanged(TDataSetState previous) { (void)previous; }

    // Called after Filter, Filtered, FilterOptions or OnFilterRecord changed on an
    // open data set; the default is ResetCursor.
    virtual void FilterChanged();
    // Goes to the first visible record and tells the views that everything changed.
    void ResetCursor();

    // Closes without running hooks or telling views: they may be gone already.
    // A failure to close goes to failed when given, else nowhere.
    void CloseOnDestroy(const std::function<void(const Exception&)>& failed = {});
    // The set-key state ends: browse, and the views are told.
    void LeaveSetKey();
    void DataEvent(TDataEvent event, TField* field = nullptr);
    void SetState(TDataSetState state);
    [[noreturn]] void Error(const QString& message) const;
    void CheckActive() const;
    void CheckInactive() const;
    bool IsFiltering() const { return filtered_ && (!filterText_.isEmpty() || onFilterRecord_); }
    bool HasRecord() const { return hasRecord_; }
    // Loads every record that navigation visits, in order, calling onRecord for
    // each; the cursor and the current record's values are restored afterwards.
    void ScanRecords(const std::function<void()>& onRecord);
    // Moves without hooks or view events, the filter applied; a move that finds
    // nothing keeps the current record and sets Bof or Eof.
    void MoveFirst();
    void MoveLast();
    bool MoveNext();
    bool MovePrior();
    // A record the derived class loaded by its own means (a keyed search)
    // becomes the current one if the filter accepts it: calculated fields,
    // AfterScroll and the views follow. A rejected one gives way to the
    // position marked before the load, and the result is false.
    bool TakeLoadedRecord(const TCursorMark& previous);
    // Key fields of Locate and Lookup ("A;B"), one per value, and the generic
    // match of the loaded record: string fields by text (with the options),
    // others by value, a null key matching a null field only.
    std::vector<TField*> KeyFieldList(const QString& keyFields, size_t valueCount) const;
    bool MatchesKeys(const std::vector<TField*>& fields, const std::vector<Variant>& values,
                     TLocateOptions options) const;
    // Whether the loaded record passes the filter (enters dsFilter to ask).
    bool AcceptRecord();
    void CalculateFields();
    // A data set that keeps the calculated values of its records gives those
    // of the loaded record (true), or takes them once they are computed.
    virtual bool RecallCalculatedValues(std::vector<Variant>& values) const
    {
        (void)values;
        return false;
    }
    virtual void KeepCalculatedValues(const std::vector<Variant>& values) { (void)values; }

private:
    friend class TFieldDefs;
    friend class TField;
    class TStateGuard;
    class TViewGuard;

    TGetResult FetchRecord(TGetMode mode);
    void Restore(const TCursorMark& mark);
    void BeginInsert(bool append);
    void BindFields();
    void CreateDefaultFields();
    void ReleaseFields();
    void FieldsChanged();
    void CheckRequiredFields();
    IFilterEvaluator* EnsureFilterEvaluator();
    void DoScrollHook(const TDataSetNotifyEvent& hook)
    {
        if (hook && state_ != dsBlockRead)
            hook(*this);
    }

    QString name_;
    FormatSettings formatSettings_ = FormatSettings::defaults();
    TFieldDefs fieldDefs_;
    TFields fields_;
    bool defaultFields_ = false;
    bool active_ = false;
    TDataSetState state_ = dsInactive;
    bool hasRecord_ = false; // the loaded record is readable
    bool bof_ = true;
    bool eof_ = true;
    bool editing_ = false;   // an edit or insert is pending
    bool appending_ = false;
    bool modified_ = false;
    bool readLoaded_ = false; // view reads: data fields read the loaded record, not the edit
    bool autoCalcFields_ = true;
    quint64 fieldsGeneration_ = 0;
    std::vector<Variant> editValues_; // one per FieldDefs column while editing
    std::vector<Variant> calcValues_; // one per calculated field, current record
    int calcFieldCount_ = 0;

    QString filterText_;
    bool filtered_ = false;
    TFilterOptions filterOptions_;
    TFilterRecordEvent onFilterRecord_;
    std::unique_ptr<IFilterEvaluator> filterEvaluator_;

    struct Observer {
        int id;
        TDataObserver callback;
    };
    // Replaced whole on a change, so that telling them needs no copy; none
    // while nobody listens.
    std::shared_ptr<const std::vector<Observer>> observers_;
    std::vector<std::pair<int, std::function<void()>>> freeNotifications_;
    int nextObserverId_ = 1;
    int disableCount_ = 0;
    bool destroying_ = false;
    bool pendingChange_ = false;
    int blockReadSize_ = 0;
};

} // namespace vornal
