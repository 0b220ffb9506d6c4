#pragma once
// Settings frame of the PostgreSQL driver: host, port, user name, password
// (with "Save password"), database (its list read from the server when it
// opens) and schema. A new frame shows the default port.
#include "ConnectionFrame.h"
#include "FrameLayout.h"

#include <QWidget>

class QCheckBox;
class QLineEdit;

namespace vornal {

class TConnectionPostgre;

class TConnectionPostgreFrame : public QWidget, public IConnectionFrame {
public:
    // The frame lists the databases through this driver (not owned).
    explicit TConnectionPostgreFrame(TConnectionPostgre& driver, QWidget* parent = nullptr);

    // Host, then Port (a text that is no integer raises EConvertError and
    // the controls after it are not read), database, schema, user, password,
    // saving.
    void ReadSettings(TConnection& connection) const override;
    void ShowSettings(const TConnection& connection) override;

    // Fills the database list: the frame's settings into the driver, connect
    // (asking for the password when it is not saved; to the database
    // "postgres" while none is typed), the server's databases, disconnect. An
    // error goes to the message boxes and leaves the list empty.
    void eDatabaseDropDown();

    QComboBox* eHost;
    QLineEdit* ePort;
    QLineEdit* eUserName;
    QLineEdit* ePassword;
    QCheckBox* cbSavePassword;
    TDropDownComboBox* eDatabase;
    QLineEdit* eSchema;

private:
    TConnectionPostgre& driver_;
};

} // namespace vornal
