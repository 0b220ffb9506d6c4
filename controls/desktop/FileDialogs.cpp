/*
 * Implements the file choosers with QFileDialog run modally through exec: the open dialog accepts
 * only an existing file, the save dialog any name, with the default suffix added. Both return the
 * first selected path; value(0) yields an empty string when the dialog is cancelled.
 */
#include "FileDialogs.h"

#include <QFileDialog>

namespace vornal::desktop {

QString TQtFileDialogs::GetOpenFileName(QWidget* Parent, const QString& Filter, const QString& Directory)
{
    QFileDialog dialog(Parent, QString(), Directory, Filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

QString TQtFileDialogs::GetSaveFileName(QWidget* Parent, const QString& Filter, const QString& DefaultSuffix,
                                        const QString& Directory)
{
    QFileDialog dialog(Parent, QString(), Directory, Filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(DefaultSuffix);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

} // namespace vornal::desktop
