/*
 * TStrings builds Add, Put, joined text, name=value lookup, file loading and saving, and Assign
 * from the abstract Count/Get/Insert/Delete/Clear. An update counter brackets bulk changes.
 * TStringList keeps the lines in a QStringList, optionally kept sorted with binary search and a
 * duplicates policy. It calls OnChange after each change only while no update is open, plus once
 * when the last EndUpdate closes one.
 */
#include "Strings.h"

#include "ClassDescription.h"
#include "ComponentErrors.h"
#include "FileText.h"

#include <algorithm>

namespace vornal {

const TClassInfo& TStrings::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TStrings>([](TPropertyBuilder<TStrings>& p) {
        p.StringList("Strings", &TStrings::ToStringList, &TStrings::SetStrings)
            .Stored([](const TStrings& s) { return s.Count() > 0; });
    });
    return info;
}

const TClassInfo& TStringList::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TStringList>();
    return info;
}

void TStrings::Put(int index, const QString& text)
{
    // The bracket makes the delete and insert one update for descendants that react in
    // SetUpdateState.
    BeginUpdate();
    Delete(index);
    Insert(index, text);
    EndUpdate();
}

int TStrings::Add(const QString& text)
{
    int index = Count();
    Insert(index, text);
    return index;
}

int TStrings::IndexOf(const QString& text) const
{
    Qt::CaseSensitivity cs = CaseSensitiveCompare() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (int i = 0; i < Count(); ++i)
        if (Get(i).compare(text, cs) == 0)
            return i;
    return -1;
}

QString TStrings::Text() const
{
    QString text;
    for (int i = 0; i < Count(); ++i)
        text += Get(i) + QStringLiteral("\r\n");
    return text;
}

void TStrings::SetText(const QString& text)
{
    SetStrings(SplitLines(text));
}

QStringList TStrings::ToStringList() const
{
    QStringList lines;
    lines.reserve(Count());
    for (int i = 0; i < Count(); ++i)
        lines.append(Get(i));
    return lines;
}

void TStrings::SetStrings(const QStringList& lines)
{
    BeginUpdate();
    // EndUpdate also runs when Clear or Add raises (for example dupError on a sorted list), so the
    // update counter stays balanced.
    try {
        Clear();
        for (const QString& line : lines)
            Add(line);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::AddStrings(const TStrings& other)
{
    QStringList lines = other.ToStringList(); // other may be this list
    BeginUpdate();
    for (const QString& line : lines)
        Add(line);
    EndUpdate();
}

bool TStrings::Equals(const TStrings& other) const
{
    return ToStringList() == other.ToStringList();
}

QString TStrings::Names(int index) const
{
    QString line = Get(index);
    // The name is the text before the first "=": "a=b=c" gives name "a" and value "b=c"; a line
    // without "=" has an empty name and value.
    qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? QString() : line.left(eq);
}

QString TStrings::ValueFromIndex(int index) const
{
    QString line = Get(index);
    qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? QString() : line.mid(eq + 1);
}

int TStrings::IndexOfName(const QString& name) const
{
    Qt::CaseSensitivity cs = CaseSensitiveCompare() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (int i = 0; i < Count(); ++i) {
        QString line = Get(i);
        qsizetype eq = line.indexOf(u'=');
        // Lines without "=" never match, not even an empty name.
        if (eq >= 0 && QStringView(line).left(eq).compare(name, cs) == 0)
            return i;
    }
    return -1;
}

QString TStrings::Values(const QString& name) const
{
    int i = IndexOfName(name);
    return i < 0 ? QString() : ValueFromIndex(i);
}

void TStrings::SetValue(const QString& name, const QString& value)
{
    int i = IndexOfName(name);
    // An empty value deletes an existing line and does nothing otherwise; an existing line is
    // replaced through Put, which a sorted TStringList refuses with EStringListError.
    if (value.isEmpty()) {
        if (i >= 0)
            Delete(i);
    } else if (i < 0) {
        Add(name + u'=' + value);
    } else {
        Put(i, name + u'=' + value);
    }
}

void TStrings::LoadFromFile(const QString& fileName)
{
    SetStrings(ReadFileLines(fileName));
}

void TStrings::SaveToFile(const QString& fileName) const
{
    WriteFileLines(fileName, ToStringList());
}

void TStrings::BeginUpdate()
{
    // Only the step from 0 to 1 calls SetUpdateState(true), and only the step back to 0 calls it
    // with false.
    if (updateCount_++ == 0)
        SetUpdateState(true);
}

void TStrings::EndUpdate()
{
    if (--updateCount_ == 0)
        SetUpdateState(false);
}

void TStrings::Assign(const TPersistent* source)
{
    // Any TStrings source is copied line by line; other sources go to TPersistent::Assign, which
    // asks them to AssignTo this list.
    if (auto* other = dynamic_cast<const TStrings*>(source)) {
        SetStrings(other->ToStringList());
        return;
    }
    TPersistent::Assign(source);
}

QString TStringList::Get(int index) const
{
    CheckIndex(index, Count());
    return lines_[index];
}

void TStringList::Put(int index, const QString& text)
{
    // Placing text at a chosen index could break the order, so a sorted list only takes new text
    // through Add.
    if (sorted_)
        throw EStringListError(QStringLiteral("Operation not allowed on sorted list"));
    CheckIndex(index, Count());
    lines_[index] = text;
    Changed();
}

void TStringList::Insert(int index, const QString& text)
{
    if (sorted_)
        throw EStringListError(QStringLiteral("Operation not allowed on sorted list"));
    // The limit Count()+1 lets index equal Count, which appends.
    CheckIndex(index, Count() + 1);
    lines_.insert(index, text);
    Changed();
}

void TStringList::Delete(int index)
{
    CheckIndex(index, Count());
    lines_.removeAt(index);
    Changed();
}

void TStringList::Clear()
{
    // Clearing an empty list reports no change.
    if (lines_.isEmpty())
        return;
    lines_.clear();
    Changed();
}

int TStringList::Add(const QString& text)
{
    if (!sorted_) {
        lines_.append(text);
        Changed();
        return Count() - 1;
    }
    int index = 0;
    // Find gives the match or the insertion point: dupIgnore returns the existing index unchanged,
    // dupError raises, and dupAccept inserts the copy at that index.
    if (Find(text, index)) {
        if (duplicates_ == TDuplicates::dupIgnore)
            return index;
        if (duplicates_ == TDuplicates::dupError)
            throw EStringListError(QStringLiteral("String list does not allow duplicates"));
    }
    lines_.insert(index, text);
    Changed();
    return index;
}

int TStringList::IndexOf(const QString& text) const
{
    if (!sorted_)
        return TStrings::IndexOf(text);
    int index = 0;
    return Find(text, index) ? index : -1;
}

void TStringList::SetSorted(bool sorted)
{
    // Turning sorting on sorts first; turning it off keeps the present order.
    if (sorted && !sorted_)
        Sort();
    sorted_ = sorted;
}

void TStringList::SetCaseSensitive(bool caseSensitive)
{
    caseSensitive_ = caseSensitive;
    // A new comparison can change the order, so a sorted list is sorted again.
    if (sorted_)
        Sort();
}

bool TStringList::Find(const QString& text, int& index) const
{
    int low = 0;
    int high = Count() - 1;
    bool found = false;
    // For ["b","b","b"] and "b", dupAccept keeps narrowing left to index 0; other policies set
    // low=mid at the first hit (mid=1) and stop there. For ["a","c"] and "b" the loop ends with
    // low=1, the insertion point.
    while (low <= high) {
        int mid = (low + high) / 2;
        int c = Compare(lines_[mid], text);
        if (c < 0) {
            low = mid + 1;
        } else {
            high = mid - 1;
            if (c == 0) {
                found = true;
                if (duplicates_ != TDuplicates::dupAccept)
                    low = mid;
            }
        }
    }
    index = low;
    return found;
}

void TStringList::Sort()
{
    // The stable sort keeps lines that compare equal, such as ones differing only in case when
    // case is ignored, in their previous order.
    std::stable_sort(lines_.begin(), lines_.end(),
                     [this](const QString& a, const QString& b) { return Compare(a, b) < 0; });
    Changed();
}

void TStringList::SetUpdateState(bool updating)
{
    // Closing the last update reports one change; opening one reports nothing.
    if (!updating)
        Changed();
}

int TStringList::Compare(const QString& a, const QString& b) const
{
    return a.compare(b, caseSensitive_ ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

void TStringList::CheckIndex(int index, int limit) const
{
    // The limit is Count for existing lines and Count+1 for insertion.
    if (index < 0 || index >= limit)
        throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

void TStringList::Changed()
{
    // Changes are not reported while an update is open.
    if (UpdateCount() == 0 && OnChange)
        OnChange(this);
}

} // namespace vornal
