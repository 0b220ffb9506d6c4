#pragma once
// Settings frame of the desktop-table driver: the folder or alias.
#include "ConnectionFrame.h"

#include <QWidget>

#include <functional>

class QLineEdit;
class QPushButton;

namespace vornal {

class TConnectionBDEFrame : public QWidget, public IConnectionFrame {
public:
    explicit TConnectionBDEFrame(QWidget* parent = nullptr);

    void ReadSettings(TConnection& connection) const override;
    void ShowSettings(const TConnection& connection) override;

    // "...": the folder chooser "Set DatabaseName", rooted and starting at the
    // typed text; a chosen folder replaces it without a trailing "/".
    void btnDatabaseNameClick();

    // The folder chooser (the folder dialog; tests put their own here): true
    // and folder set on OK.
    std::function<bool(const QString& title, const QString& root, QString& folder)> ChooseFolder;

    QLineEdit* eDatabaseName;
    QPushButton* btnDatabaseName;
};

} // namespace vornal
