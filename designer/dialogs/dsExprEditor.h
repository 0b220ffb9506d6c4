#pragma once
// "Define expression": the functions of an expression environment by
// category, data fields and variables to insert, and a test of the text.
#include "Variant.h"

#include <QDialog>
#include <QIcon>
#include <QTreeWidgetItem>

class QLabel;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace vornal {
class TdsCodeEditor;
class TdsExprEnvironment;
} // namespace vornal

namespace vornal::desktop {

// A variable of the variable tree with its value.
class TVariableNode : public QTreeWidgetItem {
public:
    static constexpr int NodeType = QTreeWidgetItem::UserType + 1;
    TVariableNode(QTreeWidgetItem* Parent, const QString& Name, const Variant& Value);

    Variant Value;
};

// The pages ShowPages keeps.
enum TExprEditorPage : int { epDataField = 1, epVariable = 2, epControl = 4, epFunctions = 8 };

class TExprEditorForm : public QDialog {
    Q_OBJECT
public:
    explicit TExprEditorForm(QWidget* parent = nullptr);

    QTabWidget* PageControl1 = nullptr;
    QWidget* tbDataField = nullptr;
    QWidget* tbVariable = nullptr;
    QWidget* tbControl = nullptr;
    QWidget* tbFunctions = nullptr;
    QTreeWidget* DataFieldsTree = nullptr;
    QTreeWidget* VariablesTree = nullptr;
    QTreeWidget* ControlsTree = nullptr;
    QTreeWidget* FunctionsTree = nullptr;
    QLabel* lblFuncDesc = nullptr;
    TdsCodeEditor* eExpression = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton* btnTest = nullptr;
    QPushButton* btnDataField = nullptr;
    QPushButton* btnVariable = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    // Group, field, category, variable or function.
    QList<QIcon> ImageList1;

    // Keeps the pages of the set flags (TExprEditorPage); hides the others.
    void ShowPages(int Flags);
    TdsExprEnvironment* Environment() const { return environment_; }
    // Not owned; its functions are listed (on showing) and used by the test.
    void SetEnvironment(TdsExprEnvironment* Environment);
    // Shown instead of a failed test's message when the expression reads data
    // fields while they have no values; empty when they have.
    QString NoFieldValues;

    void AddNoCategory();
    // Under the category node of that name (ignoring case, added at the end
    // when missing); an empty category: under the first top node.
    TVariableNode* AddVariable(const QString& Name, const QString& Category, const Variant& Value);
    QTreeWidgetItem* AddDataFieldGroup(const QString& Name);
    QTreeWidgetItem* AddDataField(QTreeWidgetItem* Group, const QString& Name, bool HasChildren);

    // "NAME(parameters)" of a function of the environment; empty when none.
    QString FunctionSignature(const QString& Name) const;

    void btnTestClick();
    void btnDataFieldClick();
    void btnVariableClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QTreeWidget* MakeTree(const QString& Name);
    void FillFunctionsTree();
    void FunctionSelected(QTreeWidgetItem* Node);
    void FunctionDoubleClicked(QTreeWidgetItem* Node);
    void NodeSelected(QTreeWidget* Tree);
    void NodeDoubleClicked(QTreeWidgetItem* Node);
    void PageSelected(int Index);
    // The child editor of one page on copies of this one's trees; on OK its
    // selection goes into eExpression.
    void InsertFromChild(int Page);
    QString SelectedText() const;

    TdsExprEnvironment* environment_ = nullptr;
    bool functionsFilled_ = false;
};

} // namespace vornal::desktop
