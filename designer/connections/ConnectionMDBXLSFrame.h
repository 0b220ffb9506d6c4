#pragma once
// Settings frame of the Excel and Access file driver: the file (typed or
// chosen with "...") and whether Excel files open read-only.
#include "ConnectionFrame.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace vornal {

class TConnectionMDBXLSFrame : public QWidget, public IConnectionFrame {
public:
    explicit TConnectionMDBXLSFrame(QWidget* parent = nullptr);

    void ReadSettings(TConnection& connection) const override;
    void ShowSettings(const TConnection& connection) override;

    // "...": the file chooser starts at the typed name; a chosen file replaces it.
    void btnDatabaseNameClick();

    // The file chooser (the open-file dialog; tests put their own here): the
    // full name of the chosen file, empty when cancelled.
    std::function<QString(QWidget* parent, const QString& startName)> ChooseFile;

    QLineEdit* eFileName;
    QPushButton* btnDatabaseName;
    QCheckBox* eReadOnly;
};

} // namespace vornal
