/*
 * The designer's main window builds its actions, menus and toolbar, and holds one TDashboard at a
 * time in its client layout, which CurrentDashboard also returns. New, Open, recent files and
 * closing all first call AskSave. Opening reads into a fresh dashboard and installs it only once
 * the read succeeds, while saving stores the window position in the dashboard before writing. File
 * choosers come from the caller when given, otherwise from an owned TQtFileDialogs. The
 * recent-files list is kept in the user ini file.
 */
#include "FMain.h"

#include "ActionGuard.h"
#include "DashboardCanvas.h"
#include "DashboardFile.h"
#include "DashboardItem.h"
#include "DashboardItemKinds.h"
#include "DashboardLog.h"
#include "DashboardPanel.h"
#include "DashboardServerSettings.h"
#include "DashboardWizards.h"
#include "FLogForm.h"
#include "FMainVersionBar.h"
#include "FileDialogs.h"
#include "ItemEditors.h"
#include "Process.h"
#include "RegDashboardWizards.h"
#include "dsCheckVersion.h"
#include "dsFileUtils.h"
#include "dsIniUtils.h"
#include "dsLog.h"
#include "dsMsgBox.h"
#ifdef VORNAL_WITH_DRIVERS
#include "ConnectionFrames.h"
#include "FLoginPrompt.h"
#include "RegConnections.h"
#include "dsDBFilter.h"
#endif

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QMenuBar>
#include <QShortcut>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace vornal::desktop {

namespace {

// InstallDashboard sets this. The destructor clears it only while it still points at this window's
// dashboard.
TDashboard* currentDashboard = nullptr;

const QString Caption = QStringLiteral("Vornal Dashboard");
const QString ProjectFilter = QStringLiteral("Vornal Dashboard File (*.vdash)");
// This is the ratio of A4's long side to its short side. AdjustHeight uses it to turn a canvas 700
// wide into one 495 high.
constexpr double A4Ratio = 1.4142857142857144;

} // namespace

TDashboard* CurrentDashboard()
{
    return currentDashboard;
}

QString TMainForm::RecentFilesIniName()
{
    return GetUserIniFileName(QStringLiteral("VornalDashboard"));
}

// The version bar is added to the client layout before any dashboard, so dashboards stack below
// it. The extra menu-bar height keeps the 536 from being shared with the menu.
TMainForm::TMainForm(const QStringList& Arguments, IFileDialogs* FileDialogs, QWidget* parent)
    : QMainWindow(parent), ProgramFolder(ApplicationFolder()), fileDialogs_(FileDialogs)
{
    if (!fileDialogs_) {
        ownFileDialogs_ = std::make_unique<TQtFileDialogs>();
        fileDialogs_ = ownFileDialogs_.get();
    }
    setWindowTitle(Caption);
    CreateActions();
    CreateMenus();
    CreateToolBar();
    auto* client = new QWidget;
    clientLayout_ = new QVBoxLayout(client);
    clientLayout_->setContentsMargins(0, 0, 0, 0);
    clientLayout_->setSpacing(0);
    CreateVersionBar();
    clientLayout_->addWidget(pNewVersion);
    setCentralWidget(client);
    resize(777, 536 + menuBar()->sizeHint().height());

    GetLog().LoadSettings();
    EnableMessageBoxGlyphs = false;
    // Everything is registered before NewDashboard and OpenFile, so it is in place when a project
    // is built or read.
    RegisterDashboardItemKinds();
    RegisterDesktopDashboardClasses();
    editors_ = new TItemEditors(this, fileDialogs_);
    RegisterDashboardWizards(editors_);
    logForm_ = new TLogForm(this);
    // The destructor resets this pointer only if it still points at this log form's lines.
    LogSink = &logForm_->Lines();
#ifdef VORNAL_WITH_DRIVERS
    RunGuarded([] {
        RegisterConnections();
        InstallDesktopLoginPrompt();
        RegisterConnectionFrames();
        InstallDBFilter();
    });
#endif
    // A dashboard always exists from here on, even if opening the argument below fails.
    NewDashboard();

    const QString first = Arguments.value(0);
    // Only the first argument counts, and only when it names an existing file. Such an opening is
    // not added to the recent list, and startedWithFile_ keeps the list from being saved on close.
    if (!first.isEmpty() && QFileInfo(first).isFile()) {
        startedWithFile_ = true;
        RunGuarded([&] { OpenFile(first, false); });
    }

    recentFiles_.SetMaxItems(4);
    recentFiles_.OnMenuClick = [this](QAction* item) { OpenRecentFile(item); };
    recentFiles_.LoadFromIni(RecentFilesIniName());
    recentFiles_.FillMenu(mnuFile);

    CheckNewVersion(UpdatePageUrl());
}

// LogSink and the global are cleared only when they still point at this window's objects. The
// dashboard is deleted explicitly.
TMainForm::~TMainForm()
{
    StopVersionThreads();
    if (logForm_ && LogSink == &logForm_->Lines())
        LogSink = nullptr;
    if (currentDashboard == dashboard_)
        currentDashboard = nullptr;
    delete dashboard_;
}

void TMainForm::CreateActions()
{
    // When there is no hint, the tooltip is the caption without its ampersand, so "E&xit" becomes
    // "Exit". The status tip then stays empty.
    auto action = [this](const QString& caption, const QString& hint, const QKeySequence& shortcut) {
        auto* a = new QAction(caption, this);
        a->setToolTip(hint.isEmpty() ? QString(caption).remove(u'&') : hint);
        a->setStatusTip(hint);
        a->setShortcut(shortcut);
        return a;
    };
    acNew = action(QStringLiteral("&New"), QStringLiteral("New"), QKeySequence(Qt::CTRL | Qt::Key_N));
    acNew->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    acOpen = action(QStringLiteral("&Open"), QStringLiteral("Open"), QKeySequence(Qt::CTRL | Qt::Key_O));
    acOpen->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    acSave = action(QStringLiteral("&Save"), QStringLiteral("Save"), QKeySequence(Qt::CTRL | Qt::Key_S));
    acSave->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    acSaveAs = action(QStringLiteral("Save &As..."), {}, {});
    acPrint = action(QStringLiteral("&Print"), QStringLiteral("Print all dashboards"), QKeySequence(Qt::CTRL | Qt::Key_P));
    acExit = action(QStringLiteral("E&xit"), {}, {});
    acVariables = action(QStringLiteral("&Variables"), QStringLiteral("Variables"), QKeySequence(Qt::CTRL | Qt::Key_V));
    acDatabases = action(QStringLiteral("&Databases"), QStringLiteral("Databases"), QKeySequence(Qt::CTRL | Qt::Key_D));
    acDescription = action(QStringLiteral("Descri&ption"), {}, {});
    acAddDashboard =
        action(QStringLiteral("&Add dashboard"), QStringLiteral("Add dashboard"), QKeySequence(Qt::CTRL | Qt::Key_A));
    acServerSettings = action(QStringLiteral("&Settings"), {}, {});
    acUsers = action(QStringLiteral("&Users"), {}, {});
    acStartServer = action(QStringLiteral("S&tart standalone server"), {}, {});
    acService = action(QStringLiteral("&Install server as service and start services"), {}, {});
    acHelp = action(QStringLiteral("&Help"), {}, QKeySequence(Qt::Key_F1));
    acAbout = action(QStringLiteral("&About"), {}, {});
    mnuAdjustHeight = action(QStringLiteral("Adjust &height to fit A4 proportions"), {}, {});
    mnuAdjustWidth = action(QStringLiteral("Adjust &width to fit A4 proportions"), {}, {});
    mnuShowLog = action(QStringLiteral("Show &log"), {}, {});

    acDatabases->setIcon(style()->standardIcon(QStyle::SP_DriveHDIcon));
    acVariables->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    acUsers->setIcon(style()->standardIcon(QStyle::SP_DirHomeIcon));
    acPrint->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    // The remaining commands are connected there. New, Open, Save and Save As are connected below.
    ConnectCommands();

    connect(acNew, &QAction::triggered, this, [this] {
        RunGuarded([this] {
            if (AskSave())
                NewDashboard();
        });
    });
    // AskSave runs before the chooser, and an empty name means the chooser was cancelled. Pending
    // events are processed before the read starts.
    connect(acOpen, &QAction::triggered, this, [this] {
        RunGuarded([this] {
            if (!AskSave())
                return;
            const QString fileName = fileDialogs_->GetOpenFileName(this, ProjectFilter, FileDialogFolder());
            if (fileName.isEmpty())
                return;
            QCoreApplication::processEvents();
            OpenFile(fileName, true);
        });
    });
    connect(acSave, &QAction::triggered, this, [this] { RunGuarded([this] { Save(); }); });
    connect(acSaveAs, &QAction::triggered, this, [this] { RunGuarded([this] { SaveAs(); }); });
    // Exit goes through close(), so closeEvent still asks about saving.
    connect(acExit, &QAction::triggered, this, &QWidget::close);
    connect(mnuAdjustHeight, &QAction::triggered, this, &TMainForm::AdjustHeight);
    connect(mnuAdjustWidth, &QAction::triggered, this, &TMainForm::AdjustWidth);
    connect(mnuShowLog, &QAction::triggered, this, [this] {
        logForm_->show();
        logForm_->raise();
    });
}

void TMainForm::CreateMenus()
{
    mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    mnuFile->addActions({acNew, acOpen});
    mnuFile->addSeparator();
    mnuFile->addActions({acSave, acSaveAs});
    mnuFile->addSeparator();
    mnuFile->addAction(acPrint);
    mnuFile->addSeparator();
    mnuFile->addAction(acExit);

    mnuEdit = menuBar()->addMenu(QStringLiteral("&Edit"));
    mnuEdit->addActions({acVariables, acDatabases, acDescription});
    mnuEdit->addSeparator();
    mnuEdit->addAction(acAddDashboard);
    mnuEdit->addSeparator();
    mnuEdit->addActions({mnuAdjustHeight, mnuAdjustWidth});

    mnuView = menuBar()->addMenu(QStringLiteral("&View"));
    mnuView->addAction(mnuShowLog);

    mnuServer = menuBar()->addMenu(QStringLiteral("&Server"));
    mnuServer->addActions({acServerSettings, acUsers});
    mnuServer->addSeparator();
    mnuServer->addAction(acStartServer);
    mnuServer->addSeparator();
    mnuServer->addAction(acService);

    Help1 = menuBar()->addMenu(QStringLiteral("&Help"));
    Help1->addAction(acHelp);
    Help1->addSeparator();
    Help1->addAction(acAbout);

    // F10 opens the first menu; the arrow keys go on from there.
    auto* menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(menuKey, &QShortcut::activated, this, [this] { menuBar()->setActiveAction(mnuFile->menuAction()); });
}

void TMainForm::CreateToolBar()
{
    ToolBar1 = addToolBar(QStringLiteral("ToolBar1"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setIconSize(QSize(24, 24));
    ToolBar1->addActions({acNew, acOpen, acSave});
    ToolBar1->addSeparator();
    ToolBar1->addAction(acPrint);
    ToolBar1->addSeparator();
    ToolBar1->addActions({acVariables, acDatabases});
    ToolBar1->addSeparator();
    ToolBar1->addAction(acAddDashboard);
}

// The new dashboard joins the layout before the old one is deleted, and the log is emptied for it.
// Ownership of Fresh passes to the window.
void TMainForm::InstallDashboard(TDashboard* Fresh)
{
    TDashboard* old = dashboard_;
    dashboard_ = Fresh;
    currentDashboard = Fresh;
    clientLayout_->addWidget(Fresh);
    delete old;
    logForm_->Lines().Clear();
}

void TMainForm::NewDashboard()
{
    InstallDashboard(new TDashboard);
    dashboard_->NewProject();
    setWindowTitle(Caption + QStringLiteral(" - Untitled"));
}

// If the read throws, the fresh dashboard is discarded, an empty dashboard replaces the current
// one, and the error is passed on. The current work is lost either way, since AskSave ran earlier.
// The working directory becomes the file's folder.
void TMainForm::OpenFile(const QString& FileName, bool AddToRecent)
{
    TWaitCursor wait;
    auto fresh = std::make_unique<TDashboard>();
    try {
        ReadDashboardFile(*fresh, FileName, TProjectReading::Lenient);
    } catch (...) {
        fresh.reset();
        NewDashboard();
        throw;
    }
    InstallDashboard(fresh.release());
    dashboard_->SetFileName(FileName);
    QDir::setCurrent(QFileInfo(FileName).absolutePath());
    // Read before the window first shows, it has not laid itself out yet.
    layout()->invalidate();
    layout()->activate();
    dashboard_->FitMainForm(this, centralWidget()->size());
    dashboard_->OpenProject();
    // The modified flag is cleared only after fitting and opening, so a freshly opened file starts
    // unmodified whatever those steps set.
    dashboard_->SetModified(false);
    move(dashboard_->OriginLeft(), dashboard_->OriginTop());
    setWindowTitle(Caption + QStringLiteral(" - ") + FileName);
    if (AddToRecent) {
        recentFiles_.AddFile(FileName);
        recentFiles_.FillMenu(mnuFile);
    }
}

// If WriteDashboardFile throws, the file name, the modified flag, the title and the recent list
// all stay as they were.
void TMainForm::SaveFile(const QString& FileName)
{
    dashboard_->SetOriginLeft(x());
    dashboard_->SetOriginTop(y());
    WriteDashboardFile(*dashboard_, FileName);
    dashboard_->SetFileName(FileName);
    dashboard_->SetModified(false);
    setWindowTitle(Caption + QStringLiteral(" - ") + FileName);
    recentFiles_.AddFile(FileName);
    recentFiles_.FillMenu(mnuFile);
}

// This returns false only when Save As was cancelled.
bool TMainForm::Save()
{
    if (dashboard_->FileName().isEmpty())
        return SaveAs();
    SaveFile(dashboard_->FileName());
    return true;
}

bool TMainForm::SaveAs()
{
    const QString fileName =
        fileDialogs_->GetSaveFileName(this, ProjectFilter, QStringLiteral("vdash"), FileDialogFolder());
    if (fileName.isEmpty())
        return false;
    SaveFile(fileName);
    return true;
}

// The chooser opens in the current file's folder if there is one, else in the server folder if it
// exists, else in the documents folder.
QString TMainForm::FileDialogFolder() const
{
    if (!dashboard_->FileName().isEmpty())
        return QFileInfo(dashboard_->FileName()).absolutePath();
    const QString server = GetServerFolder();
    return QDir(server).exists() ? server : GetDocumentsFolder(QString());
}

// With no dashboard or no changes, the answer is true. Yes returns Save's result, which is false
// if Save As is cancelled. No discards the changes. Any other answer cancels.
bool TMainForm::AskSave()
{
    if (!dashboard_ || !dashboard_->Modified())
        return true;
    switch (AskYesNoCancel(QStringLiteral("Save changes?"))) {
    case mrYes:
        return Save();
    case mrNo:
        return true;
    default:
        return false;
    }
}

void TMainForm::OpenRecentFile(QAction* Item)
{
    const QString fileName = TdsRecentFiles::FileOfMenuItem(Item);
    RunGuarded([&] {
        if (AskSave())
            OpenFile(fileName, true);
    });
}

// This returns null when the kind has no factory, when it makes something other than a dashboard
// item, or when the editor is cancelled. Until the editor accepts, the unique_ptr owns the item,
// so a cancelled item is destroyed.
TDashboardPanel* TMainForm::AddDashboardItem(const TClassInfo& Kind)
{
    if (!Kind.newComponent)
        return nullptr;
    std::unique_ptr<TComponent> created(Kind.newComponent(dashboard_));
    auto* item = dynamic_cast<TDashboardItem*>(created.get());
    if (!item)
        return nullptr;
    item->SetProject(dashboard_->Project());
    if (!EditDashboardItem(item))
        return nullptr;
    created.release();
    TDashboardPanel* panel = dashboard_->AddPanel();
    panel->SetItem(item);
    panel->BuildView();
    dashboard_->NotifyProjectChanged();
    dashboard_->SetModified(true);
    return panel;
}

// The window changes by the same amount the canvas must change. Going from a 700×400 canvas to
// 700×495 makes the window 95 taller.
void TMainForm::ResizeCanvas(int Width, int Height)
{
    resize(size() + QSize(Width - dashboard_->width(), Height - dashboard_->height()));
}

void TMainForm::AdjustHeight()
{
    ResizeCanvas(dashboard_->width(), qRound(dashboard_->width() / A4Ratio));
}

void TMainForm::AdjustWidth()
{
    // For example, a height of 495 gives 495 × 1.41428… ≈ 700.07, which rounds to 700.
    ResizeCanvas(qRound(dashboard_->height() * A4Ratio), dashboard_->height());
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // This starts false, so the window stays open unless AskSave returns true.
    bool close = false;
    RunGuarded([&] { close = AskSave(); });
    if (!close) {
        event->ignore();
        return;
    }
    if (!startedWithFile_)
        recentFiles_.SaveToIni(RecentFilesIniName()); // a failure here is of no consequence
    // The version threads are stopped here, and the destructor calls StopVersionThreads again.
    StopVersionThreads();
    event->accept();
}

} // namespace vornal::desktop
