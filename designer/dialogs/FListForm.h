#pragma once
// The designer's list dialog: a list with Add, Edit, Delete, Copy and Close
// whose work its descendants do. The Delete key deletes anywhere in it.
#include <QDialog>
#include <QPixmap>

#include <functional>

class QListWidget;
class QPushButton;

namespace vornal::desktop {

class TItemsForm : public QDialog {
    Q_OBJECT
public:
    explicit TItemsForm(QWidget* parent = nullptr);

    QListWidget* eList = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnEdit = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnCopy = nullptr;
    QPushButton* btnClose = nullptr;
    // The list's picture (24 x 24), drawn beside each row when it holds exactly one.
    QList<QPixmap> ImageList1;

    // Set by the descendants whenever they change the project.
    bool Changed() const { return changed_; }

    // Edit of the current row, when there is one.
    void EditSelected();
    // Asks, then deletes the current row, or every selected row from the last
    // to the first.
    void DeleteSelected();
    // Copy is enabled exactly while a row is selected.
    void UpdateButtons();

protected:
    virtual void Add() {}
    virtual void Edit() {}
    virtual void Delete(int Index) { (void)Index; }
    virtual void Copy() {}
    virtual void Fill() {}
    // What Delete asks before it deletes the rows: "Delete " + the row's text
    // + "?" for one, "Delete selected items?" for several.
    virtual QString DeleteQuestion(const QList<int>& Rows) const;

    void SetChanged() { changed_ = true; }
    // Adds a row and makes it the only selected one.
    void AddSelectedRow(const QString& Text);
    // The row made current and the only selected one, when it exists.
    void SelectRow(int Row);
    int CurrentRow() const;

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Runs an operation at the event border, then updates the buttons.
    void Run(const std::function<void()>& Operation);

    bool changed_ = false;
};

} // namespace vornal::desktop
