#pragma once
// The build of the import wizards' "Advanced settings" dialogs: pages of
// labelled controls above "&OK" and "&Cancel".
#include <QChar>
#include <QString>

#include <initializer_list>
#include <utility>

class QDialog;
class QLineEdit;
class QTabWidget;
class QWidget;

namespace vornal {

// An edit named name; a separator edit takes one character.
QLineEdit* AdvancedEdit(const char* name, bool separator = false);
// A page of rows: a label (none: the control alone) and its control.
void AddAdvancedPage(QTabWidget& pages, const QString& caption,
                     std::initializer_list<std::pair<const char*, QWidget*>> rows);
// Lays pages out above the two buttons, which accept and reject the dialog.
void LayOutAdvancedDialog(QDialog& dialog, QTabWidget* pages);

// A separator edit's character (code 0 when empty), and the edit's text of one.
QChar SeparatorOfText(const QString& text);
QString SeparatorText(QChar separator);

} // namespace vornal
