#pragma once
// The kind of a new dashboard item: one row per registered kind, with its
// picture, name and description.
#include <QDialog>
#include <QList>
#include <QPixmap>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace vornal::desktop {

class TSelectDashboardForm : public QDialog {
    Q_OBJECT
public:
    explicit TSelectDashboardForm(QWidget* parent = nullptr);

    // The registered kind of a row (Qt::UserRole holds its entry).
    static constexpr int EntryRole = Qt::UserRole;

    // The selected row's index in RegisteredItems(), -1 when none.
    int SelectedIndex() const;

    QListWidget* ListBox1 = nullptr;
    QList<QPixmap> ImageList1;
    QLabel* lblCopyFrom = nullptr;
    QComboBox* eCopyFrom = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CheckAndAccept();
};

} // namespace vornal::desktop
