#pragma once
// The build of the import wizards' "Advanced settings" dialogs: pages of
// labelled controls above "&OK" and "&Cancel".
#include "dsTextFormats.h"

#include <QChar>
#include <QLineEdit>
#include <QString>

#include <initializer_list>
#include <utility>

class QDialog;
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

// The formats in the edits that every import wizard's dialog has, and back.
template <class Dialog>
void ShowTextFormats(Dialog& form, const TTextValueFormats& formats)
{
    form.eThousandSep->setText(SeparatorText(formats.ThousandSeparator));
    form.eDecimalSep->setText(SeparatorText(formats.DecimalSeparator));
    form.eDateFormat->setText(formats.DateFormat);
    form.eEmptyDate->setText(formats.EmptyDate);
    form.eTimeFormat->setText(formats.TimeFormat);
    form.eEmptyTime->setText(formats.EmptyTime);
    form.eTrue->setText(formats.BoolTrue);
    form.eFalse->setText(formats.BoolFalse);
}

template <class Dialog>
void ReadTextFormats(const Dialog& form, TTextValueFormats& formats)
{
    formats.ThousandSeparator = SeparatorOfText(form.eThousandSep->text());
    formats.DecimalSeparator = SeparatorOfText(form.eDecimalSep->text());
    formats.DateFormat = form.eDateFormat->text();
    formats.EmptyDate = form.eEmptyDate->text();
    formats.TimeFormat = form.eTimeFormat->text();
    formats.EmptyTime = form.eEmptyTime->text();
    formats.BoolTrue = form.eTrue->text();
    formats.BoolFalse = form.eFalse->text();
}

} // namespace vornal
