#pragma once
// The cube item's wizard: caption, the cube file with the ETL file that
// rebuilds it, then the cube in the pivot, whose view may be saved.
#include "FItemWizard.h"

#include <QStringList>

#include <memory>

class QCheckBox;
class QLineEdit;

namespace vornal::desktop {

class IFileDialogs;
class TOlapPivot;

class TCubeWizardForm : public TItemWizardForm {
    Q_OBJECT
public:
    // FileDialogs: the file choosers (not owned); the wizard's own when null.
    explicit TCubeWizardForm(QWidget* parent = nullptr, IFileDialogs* FileDialogs = nullptr);
    ~TCubeWizardForm() override;

    QWidget* tabParameters = nullptr;
    QLineEdit* eCube = nullptr;
    QPushButton* Button1 = nullptr;
    QCheckBox* eRebuild = nullptr;
    QLineEdit* eEtl = nullptr;
    QPushButton* Button2 = nullptr;

    QWidget* tabCube = nullptr;
    QCheckBox* cbSaveView = nullptr;
    TOlapPivot* Cube1 = nullptr;

    // The item's saved view: the cube opens with it on page 3; empty: in the
    // cube's own layout.
    QStringList PresetView;

    void Button1Click();
    void Button2Click();
    // The pivot anew: the cube file of eCube, its names expanded, opened as
    // the cube frame opens it; raises the cube's message when it cannot.
    void OpenCube();

protected:
    void PageChanging(int OldPage, int NewPage, bool Forward) override;
    void PageChanged(int OldPage, int NewPage, bool Forward) override;

private:
    std::unique_ptr<IFileDialogs> ownFileDialogs_;
    IFileDialogs* fileDialogs_;
};

} // namespace vornal::desktop
