#pragma once
// Settings frame of the Firebird driver: the database (typed or chosen with
// "..."), user name, password and whether the password is saved.
#include "ConnectionFrame.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace vornal {

class TConnectionIBFrame : public QWidget, public IConnectionFrame {
public:
    explicit TConnectionIBFrame(QWidget* parent = nullptr);

    // While the driver is connected its user name and password stay as they are.
    void ReadSettings(TConnection& connection) const override;
    void ShowSettings(const TConnection& connection) override;

    // "...": the file chooser starts at the typed name; a chosen file replaces it.
    void btnDatabaseNameClick();

    // The file chooser (the open-file dialog; tests put their own here): the
    // full name of the chosen file, empty when cancelled.
    std::function<QString(QWidget* parent, const QString& startName)> ChooseFile;

    QLineEdit* eDatabase;
    QPushButton* btnDatabaseName;
    QLineEdit* eUserName;
    QLineEdit* ePassword;
    QCheckBox* cbSavePassword;
};

} // namespace vornal
