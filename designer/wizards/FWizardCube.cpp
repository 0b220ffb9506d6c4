/*
 * Adds a parameters page, for the cube file and an optional rebuild from an ETL file, and a cube
 * page holding an OLAP pivot. Each forward step from the parameters page to the cube page reopens
 * the cube in the pivot, with project macros expanded in both paths. Files are chosen through an
 * IFileDialogs that is either supplied by the caller or created here.
 */
#include "FWizardCube.h"

#include "ActionGuard.h"
#include "CubeLoading.h"
#include "DashboardCanvas.h"
#include "DashboardProject.h"
#include "DashboardServerSettings.h"
#include "FileDialogs.h"
#include "OlapPivot.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vornal::desktop {

namespace {
enum TCubeWizardPage { cwParameters = 2, cwCube = 3 };
}

// Without a supplied FileDialogs, the wizard creates and owns a TQtFileDialogs. Because
// fileDialogs_ reads ownFileDialogs_, ownFileDialogs_ must be declared, and so initialised, before
// fileDialogs_.
TCubeWizardForm::TCubeWizardForm(QWidget* parent, IFileDialogs* FileDialogs)
    : TItemWizardForm(parent), ownFileDialogs_(FileDialogs ? nullptr : std::make_unique<TQtFileDialogs>()),
      fileDialogs_(FileDialogs ? FileDialogs : ownFileDialogs_.get())
{
    setWindowTitle(QStringLiteral("Cube wizard"));

    tabParameters = AddPage(QStringLiteral("tabParameters"));
    eCube = new QLineEdit;
    eCube->setObjectName(QStringLiteral("eCube"));
    Button1 = PageButton("Button1", "...");
    eRebuild = new QCheckBox(QStringLiteral("&Rebuild cube"));
    eRebuild->setObjectName(QStringLiteral("eRebuild"));
    eEtl = new QLineEdit;
    eEtl->setObjectName(QStringLiteral("eEtl"));
    Button2 = PageButton("Button2", "...");
    // The ETL controls start disabled to match the unticked Rebuild box, and the toggled handler
    // keeps them in step with it.
    eEtl->setEnabled(false);
    Button2->setEnabled(false);
    auto* parameters = new QGridLayout(tabParameters);
    auto* cubeLabel = new QLabel(QStringLiteral("C&ube:"));
    cubeLabel->setBuddy(eCube);
    parameters->addWidget(cubeLabel, 0, 0);
    parameters->addWidget(eCube, 0, 1);
    parameters->addWidget(Button1, 0, 2);
    parameters->addWidget(eRebuild, 1, 1);
    auto* etlLabel = new QLabel(QStringLiteral("&ETL file:"));
    etlLabel->setBuddy(eEtl);
    parameters->addWidget(etlLabel, 2, 0);
    parameters->addWidget(eEtl, 2, 1);
    parameters->addWidget(Button2, 2, 2);
    parameters->setRowStretch(3, 1);

    tabCube = AddPage(QStringLiteral("tabCube"));
    cbSaveView = new QCheckBox(QStringLiteral("&Save view"));
    cbSaveView->setObjectName(QStringLiteral("cbSaveView"));
    Cube1 = new TOlapPivot;
    Cube1->setObjectName(QStringLiteral("Cube1"));
    auto* cube = new QVBoxLayout(tabCube);
    cube->addWidget(cbSaveView);
    cube->addWidget(Cube1, 1);

    connect(Button1, &QPushButton::clicked, this, [this] { RunGuarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { RunGuarded([this] { Button2Click(); }); });
    connect(eRebuild, &QCheckBox::toggled, this, [this](bool checked) {
        eEtl->setEnabled(checked);
        Button2->setEnabled(checked);
    });
}

TCubeWizardForm::~TCubeWizardForm() = default;

void TCubeWizardForm::Button1Click()
{
    const QString file = fileDialogs_->GetOpenFileName(this, QStringLiteral("Cube Files (*.cube)"));
    // An empty name keeps the current text.
    if (!file.isEmpty())
        eCube->setText(file);
}

void TCubeWizardForm::Button2Click()
{
    const QString file = fileDialogs_->GetOpenFileName(this, QStringLiteral("Vornal OLAP Files (*.volap)"));
    if (!file.isEmpty())
        eEtl->setText(file);
}

void TCubeWizardForm::OpenCube()
{
    // The pivot is deactivated and closed before loading, so a cube opened on an earlier visit is
    // not kept.
    Cube1->Control().SetActive(false);
    Cube1->Control().Close();
    TDashboard* dashboard = CurrentDashboard();
    const TDashboardProject* project = dashboard ? dashboard->Project() : nullptr;
    // Without an open dashboard, or one without a project, the paths are used as typed.
    auto expand = [project](const QString& name) { return project ? project->ExpandMacros(name) : name; };
    // Ticked, the OLAP tool builds the cube from the ETL file first, as the panel does.
    const QString etlFile = eRebuild->isChecked() ? expand(eEtl->text()) : QString();
    // The load also receives PresetView and the value of GetOlapToolSeconds().
    olap::LoadCube(Cube1->Control(), {expand(eCube->text()), etlFile, PresetView, GetOlapToolSeconds()});
}

void TCubeWizardForm::PageChanged(int OldPage, int NewPage, bool Forward)
{
    TItemWizardForm::PageChanged(OldPage, NewPage, Forward);
    if (NewPage == cwParameters)
        lblInfo->setText(QStringLiteral(" Select cube"));
    else if (NewPage == cwCube)
        lblInfo->setText(QStringLiteral(" Define cube view"));
}

void TCubeWizardForm::PageChanging(int OldPage, int NewPage, bool Forward)
{
    TItemWizardForm::PageChanging(OldPage, NewPage, Forward);
    // Only the step from page 2 to page 3 opens the cube, after the base class has handled the
    // change; leaving page 3 does not close it.
    if (OldPage == cwParameters && NewPage == cwCube)
        OpenCube();
}

} // namespace vornal::desktop
