#pragma once
// One database of the project: its name, its driver (connection type) and the
// driver's own settings in the driver's frame. The dialog works on a driver
// object of its own; the project's database is never touched here, the list
// takes the dialog's driver settings on OK. OK connects first: a database is
// kept only when it connects.
#include <QDialog>
#include <QStringList>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vornal {
class IConnectionFrame;
class TConnection;
class TDashboardProject;
} // namespace vornal

namespace vornal::desktop {

class TDatabaseEditForm : public QDialog {
    Q_OBJECT
public:
    // Project: whose macro expansion the driver gets (may be null).
    explicit TDatabaseEditForm(TDashboardProject* Project, QWidget* parent = nullptr);
    ~TDatabaseEditForm() override;

    QLabel* lblName = nullptr;
    QLineEdit* eName = nullptr;
    QLabel* lblConnectionType = nullptr;
    // Entries show the drivers' names; the data of each is its class name.
    QComboBox* eConnectionType = nullptr;
    QWidget* Panel2 = nullptr;
    QPushButton* btnTest = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    // The dialog's driver; null while none is chosen or it could not be made.
    TConnection* Driver() const { return driver_.get(); }
    // The frame shown in Panel2; null without a driver.
    IConnectionFrame* Frame() const { return frame_.get(); }
    // The widget in Panel2: the driver's frame or the label of its error.
    QWidget* PanelContent() const { return panelContent_; }

    // Selects the class and creates its driver; with a source, the driver
    // takes the source's settings and shows them.
    void SelectConnectionType(const QString& ClassName, const TConnection* Source = nullptr);
    // Names a new database may not take (ignoring case); while eName is
    // enabled OK asks for a name that is none of them.
    void SetTakenNames(const QStringList& Names) { takenNames_ = Names; }

    void btnTestClick();
    void btnOkClick();

private:
    void CreateDriver(const QString& ClassName, const TConnection* Source);
    void ShowInPanel(QWidget* Content);
    void ShowDriverError(const QString& Message);
    // Reads the frame; connects unless the driver is connected with exactly
    // those settings already.
    void ApplyAndConnect(bool Announce);
    void CheckName() const;

    TDashboardProject* project_;
    std::unique_ptr<TConnection> driver_;
    std::unique_ptr<IConnectionFrame> frame_;
    QWidget* panelContent_ = nullptr;
    QStringList takenNames_;
};

} // namespace vornal::desktop
