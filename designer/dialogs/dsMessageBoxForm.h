#pragma once
// The window backend of the message boxes: TdsMessageBox, a dialog with an
// icon, the message (scrolling when it is taller than two thirds of the
// screen) and the buttons of a button set, and the folder dialog.
#include "dsMsgBox.h"

#include <QDialog>

class QAbstractButton;

namespace vornal {

class TdsMessageBox : public QDialog {
    Q_OBJECT
public:
    TdsMessageBox(const QString& Message, const QString& Caption, int ButtonSet, int Icon, QWidget* parent = nullptr);

    // The modal result of the button pressed; closing the box without a
    // button gives mrOk for a box with only OK, else mrCancel.
    int Execute();
    QList<QAbstractButton*> Buttons() const { return buttons_; }

private:
    QList<QAbstractButton*> buttons_;
    int closeResult_ = mrCancel;
};

class TQtMessageBoxes : public IMessageBoxes {
public:
    // Boxes asked for from another thread are shown on the GUI thread, which
    // the caller waits for.
    int showMessageBox(const QString& Message, const QString& Caption, int ButtonSet, int Icon) override;
    bool browseForFolder(const QString& Title, const QString& Root, QString& Folder, bool StatusText) override;
};

} // namespace vornal
