#pragma once
// Settings frame of the ADO driver: the connection string, typed or built
// with "Define" in a small dialog of ours (an ODBC data source or driver
// that unixODBC lists, or an Excel or Access file; user and password).
#include "ConnectionFrame.h"

#include <QDialog>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace vornal {

class TConnectionADOFrame : public QWidget, public IConnectionFrame {
public:
    explicit TConnectionADOFrame(QWidget* parent = nullptr);

    void ReadSettings(TConnection& connection) const override;
    void ShowSettings(const TConnection& connection) override;

    // "Define": the dialog starts from the edit's text; the edit takes the
    // result only when it differs.
    void btnDefineClick();

    // The dialog (TAdoDefineDialog; tests may put their own here): the new
    // string, or the initial one when cancelled.
    std::function<QString(QWidget* parent, const QString& initial)> DefineConnection;

    QLineEdit* eConnectionString;
    QPushButton* btnDefine;
};

// Builds an ADO connection string from a data source, a driver or a file.
class TAdoDefineDialog : public QDialog {
public:
    explicit TAdoDefineDialog(const QString& initial, QWidget* parent = nullptr);

    // The string of the chosen source, user and password.
    QString ConnectionString() const;

    QComboBox* cbSource; // data sources, then drivers, then "Excel or Access file"
    QLineEdit* eFileName;
    QPushButton* btnFileName;
    QLineEdit* eUserName;
    QLineEdit* ePassword;
    QCheckBox* cbSavePassword;
    // The file chooser of btnFileName.
    std::function<QString(QWidget* parent, const QString& startName)> ChooseFile;

private:
    enum TSourceKind { skDataSource, skDriver, skFile };
};

} // namespace vornal
