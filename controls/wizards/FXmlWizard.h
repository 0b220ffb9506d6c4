#pragma once
// The XML import wizard: the chosen file as a tree of node names, where the
// user picks the node that stands for one record (page 1), then a grid of
// the proposed columns whose type and size can be changed (page 2), with the
// number, date, time and Boolean formats in "Advanced settings". The caller
// runs LoadFile, shows it modally and reads the choices back on OK.
#include "FWizard.h"
#include "dsTextFormats.h"
#include "dsXmlTree.h"

#include <functional>
#include <memory>

class QCheckBox;
class QTableView;
class QTreeView;

namespace vornal {

class TXmlImportWizardAdvancedForm;
class TXmlColumnsModel;
class TXmlColumnDelegate;
class TXmlTreeModel;

class TXmlImportWizardForm : public TWizardForm {
public:
    explicit TXmlImportWizardForm(QWidget* parent = nullptr);
    ~TXmlImportWizardForm() override;

    // Reads the whole file into the tree; EXmlError (the tree then empty)
    // for a file that cannot be read or is not well formed.
    void LoadFile(const QString& FileName);
    // "/" and the names from the top down to the selected node; empty
    // without a selection.
    QString GetRecordNodePath() const;
    // The same for the selected node's parent; empty for a top-level node.
    QString GetRootPath() const;

    // The formats of the table.
    TTextValueFormats Formats;
    // The grid's rows: name, index in the type list, size.
    const QList<TXmlColumn>& Columns() const;

    // Page 1.
    QTreeView* TreeView1 = nullptr;
    QCheckBox* cbAttributesAsFields = nullptr;
    QCheckBox* cbExpandNodeAsFields = nullptr;
    // Page 2.
    QWidget* TabSheet3 = nullptr;
    QPushButton* btnAdvanced = nullptr;
    QTableView* eList2 = nullptr;

    // Shows the advanced settings modally: true on OK (tests put their own here).
    std::function<bool(TXmlImportWizardAdvancedForm& form)> ShowAdvanced;

    // The type list of the grid, in the order of the column types.
    static const QStringList& DataTypeNames();

    void btnAdvancedClick();
    // A click in a column of the grid: the focused row (the first when none
    // is) is edited in that column when it is the type or the size.
    void eList2ColumnClick(int Column);
    // Ends an edit in progress, keeping what was typed.
    void eList2Exit();

protected:
    void PageChanging(int OldPage, int NewPage, bool Forward) override;
    void PageChanged(int OldPage, int NewPage, bool Forward) override;
    void Finish() override;

private:
    QString Path(bool parent) const;

    QString fileName_;
    TXmlTree tree_;
    TXmlTreeModel* treeModel_ = nullptr;
    TXmlColumnsModel* columns_ = nullptr;
    TXmlColumnDelegate* delegate_ = nullptr;
    QList<TXmlColumn> proposed_;
};

} // namespace vornal
