/*
 * Manages the project's database list in a TItemsForm. eList mirrors project_->Databases() row for
 * row, so a list row doubles as a database index. Add and Edit go through TDatabaseEditForm and
 * copy its driver into the database's connection. Delete and Copy change both lists together.
 * Every change ends in ProjectChanged, which marks the current dashboard as modified and the form
 * as changed.
 */
#include "FDatabases.h"

#include "DashboardCanvas.h"
#include "DashboardProject.h"
#include "FEditDatabase.h"
#include "VornalDatabaseConnection.h"

#include <QLineEdit>
#include <QListWidget>

namespace vornal::desktop {

TDatabasesForm::TDatabasesForm(TDashboardProject* Project, QWidget* parent) : TItemsForm(parent), project_(Project)
{
    setWindowTitle(QStringLiteral("Databases"));
}

void TDatabasesForm::ProjectChanged()
{
    // There may be no current dashboard, in which case only the form is marked.
    if (TDashboard* dashboard = CurrentDashboard())
        dashboard->SetModified(true);
    SetChanged();
}

void TDatabasesForm::Fill()
{
    // The rows follow the project's order, which is what makes CurrentRow valid as a database
    // index.
    eList->clear();
    for (int i = 0; i < project_->Databases()->Count(); ++i)
        eList->addItem(project_->Databases()->Items(i)->DatabaseName());
}

void TDatabasesForm::Add()
{
    TDatabaseEditForm dialog(project_, this);
    dialog.setWindowTitle(QStringLiteral("Add database"));
    QStringList names;
    for (int i = 0; i < project_->Databases()->Count(); ++i)
        names.append(project_->Databases()->Items(i)->DatabaseName());
    // The dialog is handed every existing name.
    dialog.SetTakenNames(names);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The database is created only after OK; Cancel leaves the project unchanged.
    TDashboardDatabase* database = project_->Databases()->Add();
    database->SetDatabaseName(dialog.eName->text());
    database->SetConnectionType(dialog.Driver()->ClassName());
    // The dialog driver's settings are copied into the database's own connection.
    database->Connection()->Assign(dialog.Driver());
    AddSelectedRow(database->DatabaseName());
    ProjectChanged();
}

void TDatabasesForm::Edit()
{
    TDashboardDatabase* database = project_->Databases()->Items(CurrentRow());
    TDatabaseEditForm dialog(project_, this);
    dialog.setWindowTitle(QStringLiteral("Edit database"));
    dialog.eName->setText(database->DatabaseName());
    // The name cannot change here; only the type and the connection are written back.
    dialog.eName->setEnabled(false);
    dialog.SelectConnectionType(database->ConnectionType(), database->Connection());
    if (dialog.exec() != QDialog::Accepted)
        return;
    database->SetConnectionType(dialog.Driver()->ClassName());
    database->Connection()->Assign(dialog.Driver());
    ProjectChanged();
}

void TDatabasesForm::Delete(int Index)
{
    project_->Databases()->Delete(Index);
    // The same index is removed from both, which keeps them in step; takeItem hands back the row,
    // and it is freed here.
    delete eList->takeItem(Index);
    ProjectChanged();
}

void TDatabasesForm::Copy()
{
    const int row = CurrentRow();
    if (row < 0)
        return;
    TDashboardDatabases* databases = project_->Databases();
    TDashboardDatabase* source = databases->Items(row);
    QString name;
    // The lowest free number is appended. For example, copying "Sales" when "Sales1" exists gives
    // "Sales2".
    for (int n = 1;; ++n) {
        name = source->DatabaseName() + QString::number(n);
        if (!databases->FindDatabase(name))
            break;
    }
    TDashboardDatabase* copy = databases->Add();
    try {
        copy->SetDatabaseName(name);
        copy->SetConnectionType(source->ConnectionType());
        copy->Connection()->Assign(source->RequireConnection());
    } catch (...) {
        delete copy;
        throw;
    }
    AddSelectedRow(name);
    ProjectChanged();
}

} // namespace vornal::desktop
