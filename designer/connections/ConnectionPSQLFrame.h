#pragma once
// Settings frame of the Pervasive.SQL driver: a data source (listed from
// the ODBC data sources) or a connection string, and the folder of the DDF
// files, needed only for importing.
#include "ConnectionFrame.h"

#include <QWidget>

#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vornal {

class TConnectionPSQLFrame : public QWidget, public IConnectionFrame {
public:
    explicit TConnectionPSQLFrame(QWidget* parent = nullptr);

    void ReadSettings(TConnection& connection) const override;
    void ShowSettings(const TConnection& connection) override;

    // "...": the folder chooser "Select folder" starts at the typed DDF path;
    // a chosen folder replaces it with a trailing "/".
    void btnDatabaseNameClick();

    // The folder chooser (the folder dialog; tests put their own here): true
    // and folder set on OK.
    std::function<bool(const QString& title, const QString& root, QString& folder)> ChooseFolder;

    QRadioButton* cbDatabase;
    QComboBox* eDatabase;
    QRadioButton* cbConnectionString;
    QLineEdit* eConnectionString;
    QLineEdit* eDDFPath;
    QPushButton* btnDatabaseName;
};

} // namespace vornal
