/*
 * Keeps the recent-file names newest first in entries_, each paired with the menu action FillMenu
 * made for it. AddFile, LoadFromIni and SetMaxItems change the list, and Cut trims it to maxItems_
 * from the oldest end. Removing an entry also deletes its action, so an open menu shrinks at once,
 * while new names appear only after the next FillMenu.
 */
#include "dsRecentFiles.h"

#include "IniFile.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

namespace vornal {

namespace {

const QString Section = QStringLiteral("RecentFiles");

QString KeyOf(int position)
{
    return QStringLiteral("File") + QString::number(position);
}

} // namespace

TdsRecentFiles::TdsRecentFiles(QObject* parent) : QObject(parent) {}

TdsRecentFiles::~TdsRecentFiles()
{
    // QPointer is null if the menu already deleted the action, and deleting null does nothing.
    for (Entry& entry : entries_)
        delete entry.item;
}

void TdsRecentFiles::SetMaxItems(int value)
{
    maxItems_ = qMax(0, value);
    Cut();
}

QStringList TdsRecentFiles::Files() const
{
    QStringList files;
    for (const Entry& entry : entries_)
        files.append(entry.fileName);
    return files;
}

QString TdsRecentFiles::FileOfMenuItem(const QAction* item)
{
    return item ? item->data().toString() : QString();
}

void TdsRecentFiles::RemoveAt(int index)
{
    delete entries_[size_t(index)].item;
    entries_.erase(entries_.begin() + index);
}

void TdsRecentFiles::Cut()
{
    // Drops from the end, the oldest names; SetMaxItems(0) empties the list.
    while (int(entries_.size()) > maxItems_)
        RemoveAt(int(entries_.size()) - 1);
}

void TdsRecentFiles::LoadFromIni(const QString& IniFileName)
{
    const IniFile ini(IniFileName);
    // Reads File0 up to File(count-1), count being the number of keys in the section.
    const int count = int(ini.keys(Section).size());
    for (Entry& entry : entries_)
        delete entry.item;
    entries_.clear();
    for (int i = 0; i < count; ++i)
        entries_.push_back({ini.readString(Section, KeyOf(i)), nullptr});
    // Backwards, so RemoveAt does not shift entries not yet checked.
    for (int i = int(entries_.size()) - 1; i >= 0; --i) {
        const QString& name = entries_[size_t(i)].fileName;
        if (name.isEmpty() || !QFileInfo(name).isFile())
            RemoveAt(i);
    }
    Cut();
}

bool TdsRecentFiles::SaveToIni(const QString& IniFileName) const
{
    if (!QDir().mkpath(QFileInfo(IniFileName).absolutePath()))
        return false;
    IniFile ini(IniFileName);
    // Erasing first removes keys beyond the current count, such as File3 and File4 left from a
    // longer list.
    if (!ini.eraseSection(Section))
        return false;
    for (int i = 0; i < int(entries_.size()); ++i)
        if (!ini.writeString(Section, KeyOf(i), entries_[size_t(i)].fileName))
            return false;
    return true;
}

void TdsRecentFiles::AddFile(const QString& FileName)
{
    // File names differ by case on this system, so the comparison keeps it.
    for (int i = int(entries_.size()) - 1; i >= 0; --i)
        if (entries_[size_t(i)].fileName == FileName)
            RemoveAt(i);
    entries_.insert(entries_.begin(), Entry{FileName, nullptr});
    Cut();
}

QString TdsRecentFiles::MenuCaption(int position, const QString& FileName)
{
    // Example: position 2 and "a&b" give "&3 a&&b", the doubled & showing as one literal
    // ampersand.
    const QChar hotKey = position < 9 ? QChar(u'1' + position) : QChar(65 + position);
    return QStringLiteral("&") + hotKey + u' ' + QString(FileName).replace(u'&', QStringLiteral("&&"));
}

void TdsRecentFiles::FillMenu(QMenu* Menu)
{
    for (Entry& entry : entries_) {
        delete entry.item;
        entry.item = nullptr;
    }
    if (entries_.empty())
        return;
    // Added once, and only when Menu already holds other actions; later fills reuse it.
    if (!separator_ && !Menu->actions().isEmpty())
        separator_ = Menu->addSeparator();
    for (int i = 0; i < int(entries_.size()); ++i) {
        auto* item = new QAction(MenuCaption(i, entries_[size_t(i)].fileName), Menu);
        item->setData(entries_[size_t(i)].fileName);
        connect(item, &QAction::triggered, this, [this, item] { MenuItemClick(item); });
        Menu->addAction(item);
        entries_[size_t(i)].item = item;
    }
}

void TdsRecentFiles::MenuItemClick(QAction* Sender)
{
    if (OnMenuClick)
        OnMenuClick(Sender);
}

} // namespace vornal
