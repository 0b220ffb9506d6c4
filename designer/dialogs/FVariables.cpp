/*
 * Lists the project's variables by name, in their order. Add and Edit share RunDialog, which lets
 * the variable dialog write into the project's variables and then refills the list and reselects
 * the row. Delete removes a variable and its row and marks the current dashboard modified.
 */
#include "FVariables.h"

#include "DashboardCanvas.h"
#include "DashboardItem.h"
#include "DashboardProject.h"
#include "FEditVariable.h"

#include <QListWidget>
#include <QPushButton>

namespace vornal::desktop {

TVariablesForm::TVariablesForm(TDashboardProject* Project, QWidget* parent) : TItemsForm(parent), project_(Project)
{
    setWindowTitle(QStringLiteral("Variables"));
    btnCopy->hide();
}

void TVariablesForm::Fill()
{
    eList->clear();
    for (int i = 0; i < project_->Variables()->Count(); ++i)
        eList->addItem(project_->Variables()->Items(i)->VarName());
}

QString TVariablesForm::DeleteQuestion(const QList<int>& Rows) const
{
    QStringList lines;
    TDashboard* dashboard = CurrentDashboard();
    for (int row : Rows) {
        const QString name = project_->Variables()->Items(row)->VarName();
        QStringList captions;
        // Panels are looked up only when the open dashboard belongs to this project. If panels
        // captioned Gauge and Chart use Speed, the line reads: Speed is used by "Gauge", "Chart".
        if (dashboard && dashboard->Project() == project_)
            for (TDashboardPanelBase* panel : dashboard->PanelsUsing(name))
                captions << u'"' + panel->Item()->Caption() + u'"';
        if (!captions.isEmpty())
            lines << QStringLiteral("%1 is used by %2.").arg(name, captions.join(QStringLiteral(", ")));
    }
    lines << TItemsForm::DeleteQuestion(Rows);
    return lines.join(u'\n');
}

void TVariablesForm::RunDialog(const TDashboardVariable* Variable)
{
    TEditVariableForm dialog(project_->Environment(), project_->Variables(), this);
    if (Variable)
        dialog.Load(*Variable);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The dialog wrote the variable and marked the dashboard.
    SetChanged();
    // A new variable is taken to be the last one; an edited variable keeps its row.
    const int row = Variable ? CurrentRow() : project_->Variables()->Count() - 1;
    Fill();
    SelectRow(row);
}

void TVariablesForm::Add()
{
    RunDialog(nullptr);
}

void TVariablesForm::Edit()
{
    RunDialog(project_->Variables()->Items(CurrentRow()));
}

void TVariablesForm::Delete(int Index)
{
    project_->Variables()->Delete(Index);
    delete eList->takeItem(Index);
    // With no dashboard open, the deletion still counts as a change through SetChanged.
    if (TDashboard* dashboard = CurrentDashboard())
        dashboard->SetModified(true);
    SetChanged();
}

} // namespace vornal::desktop
