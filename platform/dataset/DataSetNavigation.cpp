// Moving, bookmarks, direct row access and searching of TDataSet.
#include "DataSet.h"
#include <cstring>

namespace vornal {

// Reads records for a view or a search and puts everything back: the cursor,
// the flags and the calculated values of the current record.
class TDataSet::TViewGuard {
public:
    // Captures the cursor position, both end flags, the calculated values and readLoaded_, then
    // sets readLoaded_ for as long as the guard lives.
    explicit TViewGuard(TDataSet& dataSet)
        : dataSet_(dataSet), mark_(dataSet.MarkPosition()), bof_(dataSet.bof_), eof_(dataSet.eof_),
          calcValues_(dataSet.calcValues_), readLoaded_(dataSet.readLoaded_)
    {
        dataSet.readLoaded_ = true;
    }
    ~TViewGuard()
    {
        // The flags are restored before the cursor moves back. If ReturnToMark throws, the catch
        // below overrides them, and the exception is never let out of the destructor.
        dataSet_.readLoaded_ = readLoaded_;
        dataSet_.bof_ = bof_;
        dataSet_.eof_ = eof_;
        try {
            dataSet_.ReturnToMark(mark_);
            dataSet_.hasRecord_ = mark_.hasRecord;
            dataSet_.calcValues_ = std::move(calcValues_);
        } catch (...) {
            // The record went away meanwhile: no current record.
            dataSet_.hasRecord_ = false;
            dataSet_.bof_ = dataSet_.eof_ = true;
        }
    }
    // The guard holds a reference and restores on destruction, so a copy would restore twice.
    TViewGuard(const TViewGuard&) = delete;
    TViewGuard& operator=(const TViewGuard&) = delete;

private:
    TDataSet& dataSet_;
    TCursorMark mark_;
    bool bof_;
    bool eof_;
    std::vector<Variant> calcValues_;
    bool readLoaded_;
};

// --- the cursor and the filter ---

TDataSet::TGetResult TDataSet::FetchRecord(TGetMode mode)
{
    // Fetches repeatedly until AcceptRecord takes a record. hasRecord_ is set first so that
    // CalculateFields and the filter see a current record. EndAfterRejected can end the scan
    // early, in which case the result is reported as the end in the direction moved.
    for (;;) {
        const TGetResult result = InternalGetRecord(mode);
        if (result != grOK)
            return result;
        hasRecord_ = true;
        CalculateFields();
        if (AcceptRecord())
            return grOK;
        if (EndAfterRejected(mode)) {
            hasRecord_ = false;
            return mode == gmNext ? grEOF : grBOF;
        }
    }
}

void TDataSet::MoveFirst()
{
    InternalFirst();
    // Cleared before fetching so that a failure leaves no stale record. If the fetch throws, both
    // ends are marked and the exception goes on.
    hasRecord_ = false;
    try {
        hasRecord_ = FetchRecord(gmNext) == grOK;
    } catch (...) {
        hasRecord_ = false;
        bof_ = eof_ = true;
        throw;
    }
    // bof is always set here, and eof only when nothing was found: an empty data set ends with
    // both set.
    bof_ = true;
    eof_ = !hasRecord_;
}

void TDataSet::MoveLast()
{
    InternalLast();
    hasRecord_ = false;
    try {
        hasRecord_ = FetchRecord(gmPrior) == grOK;
    } catch (...) {
        hasRecord_ = false;
        bof_ = eof_ = true;
        throw;
    }
    eof_ = true;
    bof_ = !hasRecord_;
}

void TDataSet::Restore(const TCursorMark& mark)
{
    ReturnToMark(mark);
    hasRecord_ = mark.hasRecord;
    if (hasRecord_)
        CalculateFields();
}

bool TDataSet::MoveNext()
{
    // With no record, or already at the end, this marks eof without touching the cursor.
    if (!hasRecord_ || eof_) {
        eof_ = true;
        return false;
    }
    const TCursorMark mark = MarkPosition();
    try {
        if (FetchRecord(gmNext) == grOK)
            return true;
    } catch (...) {
        Restore(mark);
        throw;
    }
    // A failed fetch may have moved the underlying cursor past the last record, so the previous
    // record is restored and only then is eof set.
    Restore(mark);
    eof_ = true;
    return false;
}

bool TDataSet::MovePrior()
{
    if (!hasRecord_ || bof_) {
        bof_ = true;
        return false;
    }
    const TCursorMark mark = MarkPosition();
    try {
        if (FetchRecord(gmPrior) == grOK)
            return true;
    } catch (...) {
        Restore(mark);
        throw;
    }
    Restore(mark);
    bof_ = true;
    return false;
}

// For a record a derived class has already loaded: if the filter rejects it, the cursor goes back
// to previous, and no scroll hook or event fires.
bool TDataSet::TakeLoadedRecord(const TCursorMark& previous)
{
    hasRecord_ = true;
    CalculateFields();
    if (!AcceptRecord()) {
        Restore(previous);
        return false;
    }
    bof_ = eof_ = false;
    DoScrollHook(AfterScroll);
    DataEvent(deDataSetChange);
    return true;
}

void TDataSet::ScanRecords(const std::function<void()>& onRecord)
{
    // onRecord runs once per accepted record, with that record current; the guard puts everything
    // back afterwards.
    TViewGuard guard(*this);
    InternalFirst();
    while (FetchRecord(gmNext) == grOK)
        onRecord();
}

// --- navigation ---

void TDataSet::ResetCursor()
{
    MoveFirst();
    DataEvent(deDataSetChange);
}

void TDataSet::First()
{
    CheckBrowseMode();
    DoScrollHook(BeforeScroll);
    MoveFirst();
    DoScrollHook(AfterScroll);
    DataEvent(deDataSetChange);
}

void TDataSet::Last()
{
    CheckBrowseMode();
    DoScrollHook(BeforeScroll);
    MoveLast();
    DoScrollHook(AfterScroll);
    DataEvent(deDataSetChange);
}

void TDataSet::Next()
{
    MoveBy(1);
}

void TDataSet::Prior()
{
    MoveBy(-1);
}

int TDataSet::MoveBy(int distance)
{
    CheckBrowseMode();
    DoScrollHook(BeforeScroll);
    int moved = 0;
    if (distance > 0) {
        // Moving forward leaves the start, so bof is cleared; MoveNext itself checks only eof.
        bof_ = false;
        while (moved < distance && MoveNext())
            ++moved;
    } else if (distance < 0) {
        eof_ = false;
        while (moved > distance && MovePrior())
            --moved;
    }
    if (!hasRecord_)
        bof_ = eof_ = true; // an empty data set stays at both ends
    if (moved != 0) {
        DoScrollHook(AfterScroll);
        DataEvent(deDataSetScroll);
    }
    return moved;
}

int TDataSet::RecordCount()
{
    CheckActive();
    return GetRecordCount();
}

int TDataSet::RecNo()
{
    CheckActive();
    return GetRecNo();
}

void TDataSet::SetRecNo(int recNo)
{
    CheckBrowseMode();
    DoScrollHook(BeforeScroll);
    // BeforeScroll has already fired even when nothing moves, because there is no record or the
    // number does not exist.
    if (!hasRecord_ || !LoadRecNo(recNo))
        return;
    hasRecord_ = true;
    bof_ = eof_ = false;
    CalculateFields();
    DoScrollHook(AfterScroll);
    DataEvent(deDataSetScroll);
}

int TDataSet::GetRecNo()
{
    // Numbers are 1-based, and 0 means no record.
    return hasRecord_ ? GetViewIndex() + 1 : 0;
}

bool TDataSet::LoadRecNo(int recNo)
{
    const TCursorMark mark = MarkPosition();
    // Numbers below 1 are clamped to the first record. Example: SetRecNo(0) loads index 0, the
    // same record as SetRecNo(1).
    if (!LoadViewRecord(std::max(recNo, 1) - 1)) {
        Restore(mark);
        return false;
    }
    return true;
}

// --- direct row access ---

int TDataSet::ViewCount()
{
    CheckActive();
    return GetViewCount();
}

int TDataSet::ViewIndex()
{
    CheckActive();
    // Indexes are 0-based, and -1 means no record.
    return hasRecord_ ? GetViewIndex() : -1;
}

void TDataSet::ReadViewRow(int index, std::vector<Variant>& values)
{
    CheckActive();
    // The guard returns the cursor to where it was, so reading a row does not move the data set.
    TViewGuard guard(*this);
    if (index < 0 || !LoadViewRecord(index))
        Error(dsmsg::RecordNotFound);
    hasRecord_ = true;
    CalculateFields();
    values.resize(size_t(fields_.Count()));
    for (int i = 0; i < fields_.Count(); ++i)
        values[size_t(i)] = GetFieldData(*fields_[i]);
}

int TDataSet::FetchedViewCount()
{
    CheckActive();
    return GetFetchedViewCount();
}

bool TDataSet::CanFetchMore()
{
    return active_ && GetCanFetchMore();
}

void TDataSet::FetchMore()
{
    CheckActive();
    InternalFetchMore();
}

int TDataSet::GetViewCount()
{
    int count = 0;
    // Counts by walking every accepted record, so the cost grows with the size of the view.
    ScanRecords([&count] { ++count; });
    return count;
}

int TDataSet::GetViewIndex()
{
    TViewGuard guard(*this);
    int index = 0;
    // Example: on the third accepted record, two backward fetches succeed, giving index 2.
    while (FetchRecord(gmPrior) == grOK)
        ++index;
    return index;
}

bool TDataSet::LoadViewRecord(int index)
{
    // Index 0 fetches one record. On failure the cursor is left wherever the scan stopped, and the
    // callers restore it.
    InternalFirst();
    for (int i = 0; i <= index; ++i)
        if (FetchRecord(gmNext) != grOK)
            return false;
    return true;
}

// --- bookmarks ---

TBookmark TDataSet::GetBookmark()
{
    CheckActive();
    return hasRecord_ ? InternalGetBookmark() : TBookmark();
}

void TDataSet::GotoBookmark(const TBookmark& bookmark)
{
    // An empty bookmark is ignored before CheckBrowseMode runs, so a pending edit survives.
    if (bookmark.isEmpty())
        return;
    CheckBrowseMode();
    DoScrollHook(BeforeScroll);
    InternalGotoBookmark(bookmark);
    hasRecord_ = true;
    bof_ = eof_ = false;
    CalculateFields();
    DoScrollHook(AfterScroll);
    DataEvent(deDataSetChange);
}

bool TDataSet::BookmarkValid(const TBookmark& bookmark)
{
    return active_ && !bookmark.isEmpty() && InternalBookmarkValid(bookmark);
}

int TDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) const
{
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() == b.isEmpty() ? 0 : a.isEmpty() ? 1 : -1;
    return InternalCompareBookmarks(a, b);
}

bool TDataSet::InternalBookmarkValid(const TBookmark& bookmark) const
{
    return !bookmark.isEmpty();
}

int TDataSet::InternalCompareBookmarks(const TBookmark& a, const TBookmark& b) const
{
    // Compares bytes over the shorter length; when those match, the shorter bookmark comes first.
    // Example: "ab" against "abc" gives -1.
    const int order = std::memcmp(a.constData(), b.constData(), size_t(std::min(a.size(), b.size())));
    if (order != 0)
        return order < 0 ? -1 : 1;
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

TDataSet::TCursorMark TDataSet::MarkPosition() const
{
    TCursorMark mark;
    mark.hasRecord = hasRecord_;
    if (hasRecord_)
        mark.bookmark = InternalGetBookmark();
    return mark;
}

void TDataSet::ReturnToMark(const TCursorMark& mark)
{
    // A mark taken with no current record returns to the start.
    if (mark.hasRecord)
        InternalGotoBookmark(mark.bookmark);
    else
        InternalFirst();
}

// --- searching ---

bool TDataSet::Locate(const QString& keyFields, const std::vector<Variant>& keyValues, TLocateOptions options)
{
    CheckBrowseMode();
    DoScrollHook(BeforeScroll);
    // Key names are resolved before the empty check, so a bad name or a wrong count raises even on
    // an empty data set.
    const std::vector<TField*> fields = KeyFieldList(keyFields, keyValues.size());
    if (!hasRecord_)
        return false;
    const TCursorMark mark = MarkPosition();
    try {
        InternalFirst();
        // Scans from the first record. ScanPassedKeys lets a derived class stop once no later
        // record can match. A match stays current; otherwise the old record is restored.
        while (FetchRecord(gmNext) == grOK) {
            if (MatchesKeys(fields, keyValues, options)) {
                bof_ = eof_ = false;
                DoScrollHook(AfterScroll);
                DataEvent(deDataSetChange);
                return true;
            }
            if (ScanPassedKeys(fields, keyValues, options))
                break;
        }
    } catch (...) {
        Restore(mark);
        throw;
    }
    Restore(mark);
    return false;
}

Variant TDataSet::Lookup(const QString& keyFields, const std::vector<Variant>& keyValues, const QString& resultField)
{
    CheckBrowseMode();
    // The result field is resolved before scanning, so a bad name raises before the cursor moves.
    // This search fires no scroll hooks.
    const std::vector<TField*> fields = KeyFieldList(keyFields, keyValues.size());
    const TField& result = FieldByName(resultField);
    if (!hasRecord_)
        return Variant::null();
    TViewGuard guard(*this);
    InternalFirst();
    while (FetchRecord(gmNext) == grOK) {
        if (MatchesKeys(fields, keyValues, {}))
            return result.Value();
        if (ScanPassedKeys(fields, keyValues, {}))
            break;
    }
    return Variant::null();
}

std::vector<TField*> TDataSet::KeyFieldList(const QString& keyFields, size_t valueCount) const
{
    std::vector<TField*> fields;
    // Example: "Name; City" gives two fields; empty parts such as in "A;;B" are dropped.
    for (const QString& name : keyFields.split(u';', Qt::SkipEmptyParts))
        fields.push_back(&FieldByName(name.trimmed()));
    if (fields.size() != valueCount)
        Error(QStringLiteral("%1 key fields but %2 key values").arg(fields.size()).arg(valueCount));
    return fields;
}

// A null key matches a null field only. String fields compare their text (the
// options apply); other fields compare values.
bool TDataSet::MatchesKeys(const std::vector<TField*>& fields, const std::vector<Variant>& values,
                           TLocateOptions options) const
{
    for (size_t i = 0; i < fields.size(); ++i) {
        const TField& field = *fields[i];
        const Variant value = field.Value();
        const Variant& key = values[i];
        // Null and empty count alike, for both the key and the field value.
        if (key.isNullOrEmpty() || value.isNullOrEmpty()) {
            if (key.isNullOrEmpty() != value.isNullOrEmpty())
                return false;
            continue;
        }
        if (IsStringFieldType(field.DataType())) {
            QString text = field.TextOf(value, false);
            const QString keyText = key.toString(formatSettings_);
            if (options.testFlag(loPartialKey))
                text.truncate(keyText.size());
            const auto cs = options.testFlag(loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
            if (text.compare(keyText, cs) != 0)
                return false;
            continue;
        }
        try {
            if (CompareValues(value, key, formatSettings_) != VarCompare::Equal)
                return false;
        } catch (const Exception&) {
            return false; // a key that does not convert to the field's kind matches nothing
        }
    }
    return true;
}

} // namespace vornal
