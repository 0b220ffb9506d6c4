/*
 * Builds the import wizards' advanced-settings dialogs from named line edits, tabs of form rows,
 * and a layout that puts the tabs above OK and Cancel buttons wired to accept and reject. Two
 * helpers convert between a one-character separator edit and a QChar, with a null QChar standing
 * for an empty edit.
 */
#include "AdvancedSettingsPages.h"

#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vornal {

QLineEdit* AdvancedEdit(const char* name, bool separator)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(name));
    // One character at most, so SeparatorOfText reads the separator's only character.
    if (separator)
        edit->setMaxLength(1);
    return edit;
}

void AddAdvancedPage(QTabWidget& pages, const QString& caption,
                     std::initializer_list<std::pair<const char*, QWidget*>> rows)
{
    auto* widget = new QWidget;
    auto* form = new QFormLayout(widget);
    for (const auto& [label, control] : rows) {
        // A null label makes the control span the whole row.
        if (label)
            form->addRow(QString::fromLatin1(label), control);
        else
            form->addRow(control);
    }
    pages.addTab(widget, caption);
}

void LayOutAdvancedDialog(QDialog& dialog, QTabWidget* pages)
{
    dialog.setWindowTitle(QStringLiteral("Advanced settings"));
    auto* ok = new QPushButton(QStringLiteral("&OK"));
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"));
    cancel->setObjectName(QStringLiteral("btnCancel"));
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    // Every tab in view: the dialog is at least as wide as the tab row.
    pages->setUsesScrollButtons(false);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(pages);
    layout->addLayout(buttons);
}

QChar SeparatorOfText(const QString& text)
{
    // "" gives QChar(0) and SeparatorText turns a null QChar back into an empty string, so an
    // empty edit round-trips unchanged.
    return text.isEmpty() ? QChar(0) : text.at(0);
}

QString SeparatorText(QChar separator)
{
    return separator.isNull() ? QString() : QString(separator);
}

} // namespace vornal
