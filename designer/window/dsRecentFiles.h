#pragma once
// The list of recently opened project files, kept in an ini file (section
// "RecentFiles", keys File0, File1, ... newest first) and shown as entries at
// the end of a menu.
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <vector>

class QAction;
class QMenu;

namespace vornal {

class TdsRecentFiles : public QObject {
    Q_OBJECT
public:
    explicit TdsRecentFiles(QObject* parent = nullptr);
    ~TdsRecentFiles() override;

    int MaxItems() const { return maxItems_; }
    // Cuts the list (and its menu entries) at once.
    void SetMaxItems(int value);
    // Fired with the menu entry the user clicked; FileOfMenuItem gives its file.
    std::function<void(QAction* Sender)> OnMenuClick;

    QStringList Files() const;
    static QString FileOfMenuItem(const QAction* item);

    // Reads the entries and drops those whose file no longer exists.
    void LoadFromIni(const QString& IniFileName);
    // Rewrites the section; false when the file could not be written.
    bool SaveToIni(const QString& IniFileName) const;
    // The name goes to the top; an entry of the same name is removed first.
    void AddFile(const QString& FileName);
    // Replaces the entries this list put into Menu before.
    void FillMenu(QMenu* Menu);

    // "&1 name" ... "&9 name", then "&J name" ...; "&" in the name doubled.
    static QString MenuCaption(int position, const QString& FileName);

protected:
    virtual void MenuItemClick(QAction* Sender);

private:
    struct Entry {
        QString fileName;
        QPointer<QAction> item;
    };
    void RemoveAt(int index);
    void Cut();

    int maxItems_ = 4;
    std::vector<Entry> entries_;
    QPointer<QAction> separator_;
};

} // namespace vornal
