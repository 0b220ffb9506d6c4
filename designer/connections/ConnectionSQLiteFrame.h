#pragma once
// Settings frame of the SQLite driver: the database file (typed or chosen with
// "...") and the text encoding, "UTF8" in a new frame.
#include "ConnectionFrame.h"

#include <QWidget>

#include <functional>

class QLineEdit;
class QPushButton;

namespace vornal {

class TConnectionSQLiteFrame : public QWidget, public IConnectionFrame {
public:
    explicit TConnectionSQLiteFrame(QWidget* parent = nullptr);

    void ReadSettings(TConnection& connection) const override;
    void ShowSettings(const TConnection& connection) override;

    // "...": the file chooser starts at the typed name; a chosen file replaces it.
    void btnDatabaseNameClick();

    // The file chooser (the open-file dialog; tests put their own here): the
    // full name of the chosen file, empty when cancelled.
    std::function<QString(QWidget* parent, const QString& startName)> ChooseFile;

    QLineEdit* eDatabaseName;
    QPushButton* btnDatabaseName;
    QLineEdit* eEncoding;
};

} // namespace vornal
