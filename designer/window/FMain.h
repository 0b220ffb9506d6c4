#pragma once
// The main window of the desktop designer: registrations at start, the one
// open dashboard, the file actions (new, open, save, save as, recent files),
// the log window and the menus and tool bar of every command.
#include "dsRecentFiles.h"

#include <QMainWindow>
#include <QSslCertificate>
#include <QVersionNumber>

#include <memory>

class QLabel;
class QProgressBar;
class QToolButton;
class QVBoxLayout;

namespace vornal {
struct TClassInfo;
class TdsPrinterEx;
}

namespace vornal::desktop {

class IFileDialogs;
class TCheckNewVersionThread;
class TDashboard;
class TDownloadThread;
class TDashboardPanel;
class TItemEditors;
class TLogForm;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // Arguments: the program's arguments without its own name; a first
    // argument that names an existing file is opened. FileDialogs: the file
    // choosers (not owned); the window's own when null.
    explicit TMainForm(const QStringList& Arguments = {}, IFileDialogs* FileDialogs = nullptr,
                       QWidget* parent = nullptr);
    ~TMainForm() override;

    TDashboard* Dashboard() const { return dashboard_; }
    bool StartedWithFile() const { return startedWithFile_; }
    TdsRecentFiles& RecentFiles() { return recentFiles_; }
    TLogForm* LogForm() const { return logForm_; }
    // The kinds' editors, registered at start.
    TItemEditors* Editors() const { return editors_; }
    // The per-user ini file of the recent files.
    static QString RecentFilesIniName();

    // "Save changes?" when the dashboard is modified: Yes saves, No goes on;
    // false for Cancel and for a save that did not happen.
    bool AskSave();
    // Replaces the dashboard by an empty, untitled one with a new project.
    void NewDashboard();
    // Reads the file into a new dashboard and shows it in place of the
    // current one. When the file cannot be read the window keeps a new
    // untitled dashboard and the error is raised.
    void OpenFile(const QString& FileName, bool AddToRecent);
    // Writes the dashboard to FileName (replacing the old file only when the
    // new one is complete), then takes FileName as its file.
    void SaveFile(const QString& FileName);
    // Saves to the dashboard's file, or asks for one; false when cancelled.
    bool Save();
    bool SaveAs();
    // Where Open and Save As start: the open file's folder, else the server
    // folder when it exists, else the documents folder.
    QString FileDialogFolder() const;
    // Creates an item of the kind and runs its editor; when confirmed the item
    // gets a new panel and the dashboard is modified. Null when not confirmed.
    TDashboardPanel* AddDashboardItem(const TClassInfo& Kind);
    // The canvas takes A4 proportions (297 : 210) from its width or its height.
    void AdjustHeight();
    void AdjustWidth();

    // The commands of the Edit, Server and Help menus.
    void AddDashboard();
    void EditDatabases();
    void EditVariables();
    void EditUsers();
    void EditDescription();
    void EditServerSettings();
    void StartServer();
    void InstallService();
    void ShowHelp();
    void ShowAbout();

    // Prints the whole dashboard on one landscape page and shows it in the
    // preview.
    void PrintAll();
    // Records the whole dashboard on one landscape page of Printer.
    void PrintDashboard(TdsPrinterEx& Printer);

    // The folder of the other programs and of the help; the designer's own
    // unless a test sets another.
    QString ProgramFolder;

    // The new-version bar: the check of the page at PageUrl (nothing for an
    // empty address), and the download of the update archive.
    void CheckNewVersion(const QString& PageUrl);
    void DownloadNewVersion();
    QString UpdateArchiveUrl;
    // Trusted authorities of the download; empty: the system's.
    QList<QSslCertificate> UpdateCaCertificates;
    TCheckNewVersionThread* CheckThread() const { return checkThread_.get(); }
    TDownloadThread* DownloadThread() const { return downloadThread_.get(); }
    QWidget* pNewVersion = nullptr;
    QLabel* lblNewVersion = nullptr;
    QLabel* imgNewVersion = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;

    QAction* acNew = nullptr;
    QAction* acOpen = nullptr;
    QAction* acSave = nullptr;
    QAction* acSaveAs = nullptr;
    QAction* acPrint = nullptr;
    QAction* acExit = nullptr;
    QAction* acVariables = nullptr;
    QAction* acDatabases = nullptr;
    QAction* acDescription = nullptr;
    QAction* acAddDashboard = nullptr;
    QAction* acServerSettings = nullptr;
    QAction* acUsers = nullptr;
    QAction* acStartServer = nullptr;
    QAction* acService = nullptr;
    QAction* acHelp = nullptr;
    QAction* acAbout = nullptr;
    QAction* mnuAdjustHeight = nullptr;
    QAction* mnuAdjustWidth = nullptr;
    QAction* mnuShowLog = nullptr;

    QMenu* mnuFile = nullptr;
    QMenu* mnuEdit = nullptr;
    QMenu* mnuView = nullptr;
    QMenu* mnuServer = nullptr;
    QMenu* Help1 = nullptr;
    QToolBar* ToolBar1 = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void InstallDashboard(TDashboard* Fresh);
    void ResizeCanvas(int Width, int Height);
    void OpenRecentFile(QAction* Item);
    void ConnectCommands();
    void CreateVersionBar();
    void DownloadDone(TDownloadThread* Sender, const QString& LabelBefore);
    // Stops a running check or download and waits for it.
    void StopVersionThreads();

    std::unique_ptr<IFileDialogs> ownFileDialogs_;
    IFileDialogs* fileDialogs_ = nullptr;
    QVBoxLayout* clientLayout_ = nullptr;
    TDashboard* dashboard_ = nullptr;
    TLogForm* logForm_ = nullptr;
    TItemEditors* editors_ = nullptr;
    TdsRecentFiles recentFiles_;
    bool startedWithFile_ = false;
    std::unique_ptr<TCheckNewVersionThread> checkThread_;
    std::unique_ptr<TDownloadThread> downloadThread_;
};

// Whether the page offers a version greater than Running: the text after
// "Vornal Dashboard (" up to ")" read as up to four numbers.
bool IsNewVersion(const QString& PageText, const QVersionNumber& Running);

} // namespace vornal::desktop
