#pragma once
// Settings frame of the MySQL driver: host, port, user name, password (with
// "Save password") and database name. A new frame shows the default port.
#include "ConnectionFrame.h"

#include <QWidget>

class QCheckBox;
class QLineEdit;

namespace vornal {

class TConnectionMySQLFrame : public QWidget, public IConnectionFrame {
public:
    explicit TConnectionMySQLFrame(QWidget* parent = nullptr);

    // Host, then Port (a text that is no integer raises EConvertError and
    // the controls after it are not read), database, user, password, saving.
    void ReadSettings(TConnection& connection) const override;
    void ShowSettings(const TConnection& connection) override;

    QLineEdit* eHost;
    QLineEdit* ePort;
    QLineEdit* eUsername;
    QLineEdit* ePassword;
    QLineEdit* eDatabaseName;
    QCheckBox* cbSavePassword;
};

} // namespace vornal
