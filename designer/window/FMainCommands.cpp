// The main window's commands: the dialogs of the Edit and Server menus, the
// programs beside the designer, the help and the About box.
#include "FMain.h"

#include "ActionGuard.h"
#include "DashboardCanvas.h"
#include "DashboardItem.h"
#include "DashboardServerSettings.h"
#include "FAbout.h"
#include "FDatabases.h"
#include "FDescription.h"
#include "FSelectDashboard.h"
#include "FServerFolder.h"
#include "FUsers.h"
#include "FVariables.h"
#include "OpenDocument.h"
#include "ProcessStarter.h"
#include "dsIniUtils.h"
#include "dsMsgBox.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>

namespace vornal::desktop {

namespace {

// The window's picture of a command, for a list dialog.
QList<QPixmap> CommandPicture(const QAction* Command)
{
    // The icon is drawn at 24 by 24 pixels and handed over as a one-entry list, so the dialog
    // shows the same picture as the command that opened it.
    return {Command->icon().pixmap(24, 24)};
}

// The variables that name the folders the service must serve, handed on
// through env since pkexec clears the environment.
QStringList ServiceEnvironment()
{
    QStringList assignments;
    // Only variables that are set are passed on; when neither is set the list is empty and
    // InstallService leaves env out.
    for (const char* name : {"VORNAL_COMMON_APPDATA", "VORNAL_DOCUMENTS"})
        if (qEnvironmentVariableIsSet(name))
            assignments << QString::fromLatin1(name) + u'=' + qEnvironmentVariable(name);
    return assignments;
}

} // namespace

// One table pairs each action with its member, so a new command needs one more row; every command
// runs inside RunGuarded.
void TMainForm::ConnectCommands()
{
    const std::pair<QAction*, void (TMainForm::*)()> commands[] = {
        {acPrint, &TMainForm::PrintAll},
        {acAddDashboard, &TMainForm::AddDashboard},
        {acDatabases, &TMainForm::EditDatabases},
        {acVariables, &TMainForm::EditVariables},
        {acUsers, &TMainForm::EditUsers},
        {acDescription, &TMainForm::EditDescription},
        {acServerSettings, &TMainForm::EditServerSettings},
        {acStartServer, &TMainForm::StartServer},
        {acService, &TMainForm::InstallService},
        {acHelp, &TMainForm::ShowHelp},
        {acAbout, &TMainForm::ShowAbout},
    };
    // Each lambda copies its member pointer, because the table is local and a captured reference
    // would dangle once this method returns.
    for (const auto& [action, command] : commands)
        connect(action, &QAction::triggered, this, [this, command = command] { RunGuarded([&] { (this->*command)(); }); });
}

void TMainForm::AddDashboard()
{
    TSelectDashboardForm form(this);
    // Only a kind is asked for here, so the copy-from label and field are hidden.
    form.lblCopyFrom->hide();
    form.eCopyFrom->hide();
    if (form.exec() != QDialog::Accepted)
        return;
    const int index = form.SelectedIndex();
    const auto& kinds = RegisteredItems();
    // A negative index or one at or past the end adds nothing; with 3 kinds, index 3 returns here.
    if (index < 0 || size_t(index) >= kinds.size())
        return;
    // AddDashboardItem returns null when its editor is not confirmed; the result is not needed
    // here.
    AddDashboardItem(*kinds[size_t(index)].ItemClass);
}

// The exec result is ignored: whenever the dialog reports a change, every panel is refreshed,
// however it was closed.
void TMainForm::EditDatabases()
{
    TDatabasesForm form(dashboard_->Project(), this);
    form.ImageList1 = CommandPicture(acDatabases);
    form.exec();
    if (form.Changed())
        dashboard_->RefreshAll();
}

// Same as EditDatabases, for the project's variables.
void TMainForm::EditVariables()
{
    TVariablesForm form(dashboard_->Project(), this);
    form.ImageList1 = CommandPicture(acVariables);
    form.exec();
    if (form.Changed())
        dashboard_->RefreshAll();
}

// The users file is not part of the dashboard, so nothing is refreshed or marked modified
// afterwards.
void TMainForm::EditUsers()
{
    TUsersForm form(UsersFileName(), fileDialogs_, this);
    form.ImageList1 = CommandPicture(acUsers);
    form.exec();
}

void TMainForm::EditDescription()
{
    TDescriptionForm form(this);
    form.eDescription->setText(dashboard_->Description());
    if (form.exec() != QDialog::Accepted)
        return;
    // Only an accepted dialog changes the description; the modified flag lets AskSave offer to
    // save it.
    dashboard_->SetDescription(form.eDescription->text());
    dashboard_->SetModified(true);
}

void TMainForm::EditServerSettings()
{
    TServerFolderForm form(this);
    form.eDir->setText(GetServerFolder());
    form.ePort->setText(QString::number(GetServerPort()));
    if (form.exec() != QDialog::Accepted)
        return;
    const QString file = GetServerSettingsFileName();
    const QString section = QStringLiteral("Settings");
    // The || stops at the first failed write, so a failed folder write leaves the port unwritten
    // and the one error names the file.
    if (!WriteIniString(file, section, QStringLiteral("ServerFolder"), form.eDir->text()) ||
        !WriteIniString(file, section, QStringLiteral("ServerPort"), form.ePort->text()))
        ShowError(QStringLiteral("Cannot write %1.").arg(file));
}

void TMainForm::StartServer()
{
    // ProgramFolder is joined without a separator, so it must end with one.
    const QString program = ProgramFolder + QStringLiteral("VornalDashboardWeb");
    // A missing or non-executable file is reported before any start is tried; a start that fails
    // gives the same message.
    if (!QFileInfo(program).isExecutable() || !ProcessStarter().Start(program, {}))
        ShowError(QStringLiteral("Cannot start %1.").arg(program));
}

void TMainForm::InstallService()
{
    const QString server = ProgramFolder + QStringLiteral("VornalDashboardSrv");
    // The server is checked before pkexec runs, so a missing program gets its own error rather
    // than pkexec's.
    if (!QFileInfo(server).isExecutable()) {
        ShowError(QStringLiteral("Cannot start %1.").arg(server));
        return;
    }
    QStringList arguments;
    // pkexec clears the environment, so env sets the variables again before the server starts;
    // with VORNAL_DOCUMENTS=/data the command becomes pkexec /usr/bin/env VORNAL_DOCUMENTS=/data
    // server /install.
    if (const QStringList environment = ServiceEnvironment(); !environment.isEmpty())
        arguments << QStringLiteral("/usr/bin/env") << environment;
    arguments << server << QStringLiteral("/install");
    const QString pkexec = QStringLiteral("pkexec");
    // Exit code 0 reports success. -1 with no output is taken as pkexec not starting. Any other
    // failure shows the output, or a default message when there is none.
    ProcessStarter().Run(pkexec, arguments, [pkexec](int ExitCode, const QString& Output) {
        if (ExitCode == 0)
            ShowInfo(Output.isEmpty() ? QStringLiteral("The service is installed.") : Output);
        else if (ExitCode == -1 && Output.isEmpty())
            ShowError(QStringLiteral("Cannot start %1.").arg(pkexec));
        else
            ShowError(Output.isEmpty() ? QStringLiteral("The service was not installed.") : Output);
    });
}

void TMainForm::ShowHelp()
{
    const QString help = ProgramFolder + QStringLiteral("help/index.html");
    // A missing help file is reported instead of being passed to OpenDocument.
    if (!QFileInfo(help).isFile()) {
        ShowError(QStringLiteral("Help file %1 not found.").arg(help));
        return;
    }
    OpenDocument(help);
}

void TMainForm::ShowAbout()
{
    ShowAboutBox(QStringLiteral("Vornal Dashboard"), ProductPage(), QStringLiteral("Support software developers and donate."),
                 DonationLine());
}

} // namespace vornal::desktop
