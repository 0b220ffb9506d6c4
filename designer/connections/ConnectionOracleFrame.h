#pragma once
// Settings frame of the Oracle driver: net service name, user name, password
// (with "Save password").
#include "ConnectionFrame.h"

#include <QWidget>

class QCheckBox;
class QLineEdit;

namespace vornal {

class TConnectionOracleFrame : public QWidget, public IConnectionFrame {
public:
    explicit TConnectionOracleFrame(QWidget* parent = nullptr);

    void ReadSettings(TConnection& connection) const override;
    void ShowSettings(const TConnection& connection) override;

    QLineEdit* eServer;
    QLineEdit* eUserName;
    QLineEdit* ePassword;
    QCheckBox* cbSavePassword;
};

} // namespace vornal
