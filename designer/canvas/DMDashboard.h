#pragma once
// The program's data module: the pop-up menu shared by the SQL, description
// and text editors of the wizards, with the edit commands and a "Variable"
// sub-menu that inserts a variable of the open dashboard as "%Name%".
#include <QAction>
#include <QObject>
#include <QPointer>

class QMenu;

namespace vornal::desktop {

// An item of the "Variable" sub-menu: the variable's name and the text it
// inserts.
class TVarMenuItem : public QAction {
    Q_OBJECT
public:
    TVarMenuItem(const QString& VarName, QObject* parent);

    QString VarName;
    QString Text;
};

class TDataModuleDashboard : public QObject {
    Q_OBJECT
public:
    // The tags of the menu's items.
    enum TEditCommand { ecUndo = 1, ecCut, ecCopy, ecPaste, ecDelete, ecSelectAll, ecInsertVariable };

    TDataModuleDashboard();
    ~TDataModuleDashboard() override;

    QMenu* EditorsPopup = nullptr;
    QAction* mnuUndo2 = nullptr;
    QAction* mnuCut2 = nullptr;
    QAction* mnuCopy2 = nullptr;
    QAction* mnuPaste2 = nullptr;
    QAction* mnuDelete2 = nullptr;
    QAction* mnuSelectAll2 = nullptr;
    QMenu* mnuSelectVariable2 = nullptr;

    // Lets the control open the menu with the right mouse button.
    void Attach(QWidget* Control);
    // Prepares the menu for the control (EditorsPopupPopup) and shows it.
    void Popup(QWidget* Control, const QPoint& GlobalPos);
    // Enables the edit commands by what the control can do and rebuilds the
    // "Variable" sub-menu; the control becomes the one the items act on.
    void EditorsPopupPopup(QWidget* Control);
    QWidget* PopupComponent() const { return popupComponent_; }

private:
    void ItemClick(QAction* Item);

    QPointer<QWidget> popupComponent_;
};

// The program's data module, made on first use.
TDataModuleDashboard* DataModuleDashboard();
// Its shared editor menu.
QMenu* GetEditorsPopup();

} // namespace vornal::desktop
