/*
 * Builds an expression with a code editor and four tabbed trees: data fields, variables, controls
 * and functions. SetEnvironment supplies the editor's highlighted names and the functions, which
 * fill their tree on the first showing; the Add methods fill the other trees. OK starts disabled
 * and is enabled by editing the text or by selecting a node below the top level on the current
 * page. Test compiles and evaluates the text using the variable nodes' values. Data field and
 * Variable open a one-page copy of this dialog and insert its choice.
 */
#include "dsExprEditor.h"

#include "ActionGuard.h"
#include "dsCodeEditor.h"
#include "dsExpr.h"
#include "dsExprFunctions.h"
#include "dsTranslate.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace vornal::desktop {

namespace {

// Indexes into ImageList1, in the order the constructor fills it.
enum TExprImage { imGroup = 0, imField = 1, imCategory = 2, imLeaf = 3 };

// Turns the type letters of a function's parameters into words; a letter outside the six gives
// "unknown".
QString ParamTypeWord(QChar Letter)
{
    switch (Letter.toLatin1()) {
    case 'A': return QStringLiteral("data");
    case 'B': return QStringLiteral("bool");
    case 'D': return QStringLiteral("date");
    case 'N': return QStringLiteral("number");
    case 'S': return QStringLiteral("string");
    case 'V': return QStringLiteral("any");
    default: return QStringLiteral("unknown");
    }
}

// Searches linearly and ignores case; the first matching name wins, and a null environment finds
// nothing.
const TRPNFunction* FindFunctionInfo(const TdsExprEnvironment* Environment, const QString& Name)
{
    if (!Environment)
        return nullptr;
    for (int i = 0; i < Environment->Count(); ++i)
        if (Environment->Item(i).Name().compare(Name, Qt::CaseInsensitive) == 0)
            return &Environment->Item(i).Info();
    return nullptr;
}

// Looks only at top-level nodes and ignores case, so "math" finds a "Math" category.
QTreeWidgetItem* TopNodeNamed(QTreeWidget* Tree, const QString& Name)
{
    for (int i = 0; i < Tree->topLevelItemCount(); ++i)
        if (Tree->topLevelItem(i)->text(0).compare(Name, Qt::CaseInsensitive) == 0)
            return Tree->topLevelItem(i);
    return nullptr;
}

QLabel* Caption(const char* Text)
{
    return new QLabel(TranslateString(QString::fromLatin1(Text)));
}

} // namespace

// Value is the variable's sample value; Test uses it, and it is copied into the child dialogs.
TVariableNode::TVariableNode(QTreeWidgetItem* Parent, const QString& Name, const Variant& Value)
    : QTreeWidgetItem(Parent, QStringList{Name}, NodeType), Value(Value)
{
}

TExprEditorForm::TExprEditorForm(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Define expression"));
    setMinimumSize(420, 496);
    resize(679, 470);

    QStyle* style = this->style();
    // The order matches TExprImage: group, field, category, leaf.
    ImageList1 = {style->standardIcon(QStyle::SP_DirIcon), style->standardIcon(QStyle::SP_FileIcon),
                  style->standardIcon(QStyle::SP_DirClosedIcon), style->standardIcon(QStyle::SP_FileLinkIcon)};

    PageControl1 = new QTabWidget;
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setStyleSheet(QStringLiteral("QTabBar::tab { min-width: 100px; }"));
    // Creates the page and its tree and adds the tab. The tab order (data field, variable,
    // control, functions) is the order that ShowPages and PageSelected rely on.
    auto addPage = [this](const char* name, const char* caption, const char* treeName, QTreeWidget*& tree) {
        auto* page = new QWidget;
        page->setObjectName(QString::fromLatin1(name));
        tree = MakeTree(QString::fromLatin1(treeName));
        PageControl1->addTab(page, TranslateString(QString::fromLatin1(caption)));
        return page;
    };
    tbDataField = addPage("tbDataField", "DataField", "DataFieldsTree", DataFieldsTree);
    tbVariable = addPage("tbVariable", "Variable", "VariablesTree", VariablesTree);
    tbControl = addPage("tbControl", "Control", "ControlsTree", ControlsTree);
    tbFunctions = addPage("tbFunctions", "Functions", "FunctionsTree", FunctionsTree);
    // The first three pages hold only their tree; the functions page gets the grid below.
    for (auto [page, tree] : {std::pair{tbDataField, DataFieldsTree}, std::pair{tbVariable, VariablesTree},
                              std::pair{tbControl, ControlsTree}}) {
        auto* layout = new QVBoxLayout(page);
        layout->addWidget(tree);
    }

    lblFuncDesc = new QLabel;
    lblFuncDesc->setObjectName(QStringLiteral("lblFuncDesc"));
    lblFuncDesc->setWordWrap(true);
    eExpression = new TdsCodeEditor(TCodeEditorMode::Expression);
    eExpression->setObjectName(QStringLiteral("eExpression"));
    Label3 = new QLabel;
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setTextInteractionFlags(Qt::TextSelectableByMouse);
    btnTest = new QPushButton(QStringLiteral("&Test"));
    btnTest->setObjectName(QStringLiteral("btnTest"));
    btnDataField = new QPushButton(QStringLiteral("Data &field"));
    btnDataField->setObjectName(QStringLiteral("btnDataField"));
    btnVariable = new QPushButton(QStringLiteral("&Variable"));
    btnVariable->setObjectName(QStringLiteral("btnVariable"));
    for (auto* button : {btnTest, btnDataField, btnVariable})
        button->setAutoDefault(false);

    auto* hint = Caption("Click on the function to get description. Double click on the function to get it "
                         "into expression field.");
    hint->setWordWrap(true);
    auto* functions = new QGridLayout(tbFunctions);
    functions->addWidget(FunctionsTree, 0, 0, 1, 2);
    functions->addWidget(hint, 1, 0, 1, 2);
    functions->addWidget(Caption("Description:"), 2, 0, Qt::AlignTop);
    functions->addWidget(lblFuncDesc, 2, 1);
    auto* expressionCaption = Caption("E&xpression:");
    expressionCaption->setBuddy(eExpression);
    functions->addWidget(expressionCaption, 3, 0, Qt::AlignTop);
    functions->addWidget(eExpression, 3, 1);
    functions->addWidget(Caption("Test result:"), 4, 0);
    functions->addWidget(Label3, 4, 1);
    auto* tools = new QHBoxLayout;
    tools->addWidget(btnTest);
    tools->addWidget(btnDataField);
    tools->addWidget(btnVariable);
    tools->addStretch(1);
    functions->addLayout(tools, 5, 1);
    // The functions tree takes three shares of the spare height to the editor's one.
    functions->setRowStretch(0, 3);
    functions->setRowStretch(3, 1);
    functions->setColumnStretch(1, 1);

    btnOk = new QPushButton(QStringLiteral("OK"));
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    // OK stays disabled until the text changes or a usable node is selected.
    btnOk->setEnabled(false);
    btnCancel = new QPushButton(QStringLiteral("Cancel"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btnOk);
    bottom->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(bottom);

    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnTest, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnTestClick(); }); });
    connect(btnDataField, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnDataFieldClick(); }); });
    connect(btnVariable, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnVariableClick(); }); });
    // Any edit enables OK, even one that leaves the text empty.
    connect(eExpression, &QsciScintilla::textChanged, this, [this] { btnOk->setEnabled(true); });
    connect(PageControl1, &QTabWidget::currentChanged, this, &TExprEditorForm::PageSelected);
    connect(FunctionsTree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* node) { FunctionSelected(node); });
    connect(FunctionsTree, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* node) { FunctionDoubleClicked(node); });
    for (QTreeWidget* tree : {DataFieldsTree, VariablesTree, ControlsTree}) {
        // Only the tree is passed; NodeSelected reads its current item itself.
        connect(tree, &QTreeWidget::currentItemChanged, this, [this, tree] { NodeSelected(tree); });
        connect(tree, &QTreeWidget::itemDoubleClicked, this,
                [this](QTreeWidgetItem* node) { NodeDoubleClicked(node); });
    }
}

QTreeWidget* TExprEditorForm::MakeTree(const QString& Name)
{
    auto* tree = new QTreeWidget;
    tree->setObjectName(Name);
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The form uses double-click to accept or to insert, so a double-click must not also expand or
    // collapse nodes.
    tree->setExpandsOnDoubleClick(false);
    return tree;
}

void TExprEditorForm::ShowPages(int Flags)
{
    // Listed in the same order as the tabs. Flags is a bit set: ShowPages(epVariable) hides every
    // tab but the second, and if the first tab was current, the second becomes current.
    const int flags[] = {epDataField, epVariable, epControl, epFunctions};
    int first = -1;
    for (int i = 0; i < 4; ++i) {
        const bool shown = Flags & flags[i];
        PageControl1->setTabVisible(i, shown);
        if (shown && first < 0)
            first = i;
    }
    // With no flag set, all tabs are hidden and the current index is left alone.
    if (first >= 0 && !PageControl1->isTabVisible(PageControl1->currentIndex()))
        PageControl1->setCurrentIndex(first);
}

void TExprEditorForm::SetEnvironment(TdsExprEnvironment* Environment)
{
    environment_ = Environment;
    QStringList names;
    // A null environment leaves the editor without keywords.
    for (int i = 0; Environment && i < Environment->Count(); ++i)
        names.append(Environment->Item(i).Name());
    eExpression->SetKeywords(names);
}

void TExprEditorForm::AddNoCategory()
{
    // AddVariable puts a variable with no category under the first top-level node, so this node
    // must be added before any such variable to be that node.
    auto* node = new QTreeWidgetItem(VariablesTree, QStringList{TranslateString(QStringLiteral("No category"))});
    node->setIcon(0, ImageList1[imCategory]);
}

TVariableNode* TExprEditorForm::AddVariable(const QString& Name, const QString& Category, const Variant& Value)
{
    // With an empty tree and no category, topLevelItem(0) is null, so a category with an empty
    // name is made.
    QTreeWidgetItem* category = Category.isEmpty() ? VariablesTree->topLevelItem(0)
                                                   : TopNodeNamed(VariablesTree, Category);
    if (!category) {
        category = new QTreeWidgetItem(VariablesTree, QStringList{Category});
        category->setIcon(0, ImageList1[imCategory]);
    }
    auto* node = new TVariableNode(category, Name, Value);
    node->setIcon(0, ImageList1[imLeaf]);
    return node;
}

QTreeWidgetItem* TExprEditorForm::AddDataFieldGroup(const QString& Name)
{
    auto* group = new QTreeWidgetItem(DataFieldsTree, QStringList{Name});
    group->setIcon(0, ImageList1[imGroup]);
    // Shows an expander even while the group has no children.
    group->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    return group;
}

QTreeWidgetItem* TExprEditorForm::AddDataField(QTreeWidgetItem* Group, const QString& Name, bool HasChildren)
{
    auto* field = new QTreeWidgetItem(Group, QStringList{Name});
    field->setIcon(0, ImageList1[imField]);
    if (HasChildren)
        field->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    return field;
}

QString TExprEditorForm::FunctionSignature(const QString& Name) const
{
    const TRPNFunction* info = FindFunctionInfo(environment_, Name);
    if (!info)
        return QString();
    const QString name = info->FunctionName();
    // Parameter names, when given, are shown as written; otherwise the type letters become words,
    // so types "SN" give "Name(string;number)". The name comes from the function's info, not from
    // the node text.
    if (!info->ParamNames().isEmpty())
        return name + u'(' + info->ParamNames() + u')';
    QStringList words;
    for (QChar letter : info->ParamTypes())
        words.append(ParamTypeWord(letter));
    return name + u'(' + words.join(u';') + u')';
}

void TExprEditorForm::FillFunctionsTree()
{
    FunctionsTree->clear();
    // The five standard categories come first, in this order, even when empty; any other category
    // is appended when first met.
    for (const QString& category : {SCategoryMath(), SCategoryString(), SCategoryDateTime(), SCategoryConvert(),
                                    SCategoryLogical()})
        new QTreeWidgetItem(FunctionsTree, QStringList{category});
    for (int i = 0; environment_ && i < environment_->Count(); ++i) {
        const TRPNFunctionItem& function = environment_->Item(i);
        const QString category = function.Info().Category();
        QTreeWidgetItem* parent = TopNodeNamed(FunctionsTree, category);
        if (!parent)
            parent = new QTreeWidgetItem(FunctionsTree, QStringList{category});
        auto* node = new QTreeWidgetItem(parent, QStringList{function.Name()});
        node->setIcon(0, ImageList1[imLeaf]);
    }
    // Icons are set last so that appended categories get one too.
    for (int i = 0; i < FunctionsTree->topLevelItemCount(); ++i)
        FunctionsTree->topLevelItem(i)->setIcon(0, ImageList1[imCategory]);
}

void TExprEditorForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The tree is filled once, on the first showing with an environment; an environment set after
    // that does not reach the tree.
    if (!functionsFilled_ && environment_) {
        FillFunctionsTree();
        functionsFilled_ = true;
    }
    // The data fields tree is left collapsed.
    VariablesTree->expandAll();
    ControlsTree->expandAll();
}

void TExprEditorForm::FunctionSelected(QTreeWidgetItem* Node)
{
    // Top-level nodes are categories: selecting one clears the description and cannot enable OK.
    if (!Node || !Node->parent()) {
        lblFuncDesc->clear();
    } else {
        const TRPNFunction* info = FindFunctionInfo(environment_, Node->text(0));
        QString text = FunctionSignature(Node->text(0));
        if (info && !info->Description().isEmpty())
            text += QStringLiteral(" - ") + info->Description();
        lblFuncDesc->setText(text);
    }
    // OK changes only while the functions page is current, so selections here do not override
    // another page's OK state.
    if (PageControl1->currentWidget() == tbFunctions)
        btnOk->setEnabled(Node && Node->parent());
}

void TExprEditorForm::FunctionDoubleClicked(QTreeWidgetItem* Node)
{
    if (!Node || !Node->parent())
        return;
    const QString signature = FunctionSignature(Node->text(0));
    // A name the environment does not know inserts nothing.
    if (signature.isEmpty())
        return;
    eExpression->ReplaceSelection(signature);
    eExpression->setFocus();
}

void TExprEditorForm::NodeSelected(QTreeWidget* Tree)
{
    // Selection changes in a tree that is not on the current page leave OK alone.
    if (!PageControl1->currentWidget()->isAncestorOf(Tree))
        return;
    const QTreeWidgetItem* node = Tree->currentItem();
    btnOk->setEnabled(node && node->parent());
}

void TExprEditorForm::NodeDoubleClicked(QTreeWidgetItem*)
{
    // OK's state is the whole test, so after an edit even a double-click on a category accepts.
    if (btnOk->isEnabled())
        accept();
}

void TExprEditorForm::PageSelected(int Index)
{
    QWidget* page = PageControl1->widget(Index);
    // Recomputes OK from the new page's selection, so switching pages drops an enabling that came
    // from editing the text.
    QTreeWidget* tree = page == tbDataField ? DataFieldsTree
                        : page == tbVariable ? VariablesTree
                        : page == tbControl  ? ControlsTree
                                             : FunctionsTree;
    NodeSelected(tree);
}

QString TExprEditorForm::SelectedText() const
{
    QWidget* page = PageControl1->currentWidget();
    if (page == tbDataField) {
        QStringList path;
        // Walks from the current node up to its group. Group "Orders" with field "Total" gives
        // "[Orders.Total]", and no current node gives "[]".
        for (const QTreeWidgetItem* node = DataFieldsTree->currentItem(); node; node = node->parent())
            path.prepend(node->text(0));
        return u'[' + path.join(u'.') + u']';
    }
    // Any other page is read from the controls tree; with no current node the result is an empty
    // string.
    const QTreeWidget* tree = page == tbVariable ? VariablesTree : ControlsTree;
    return tree->currentItem() ? tree->currentItem()->text(0) : QString();
}

void TExprEditorForm::InsertFromChild(int Page)
{
    // The child is a modal copy of this dialog with this one as its parent, and it shows only one
    // page.
    TExprEditorForm child(this);
    child.ShowPages(Page);
    child.SetEnvironment(environment_);
    // Only the groups and their direct fields are copied, each field keeping its expander.
    for (int i = 0; i < DataFieldsTree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* group = DataFieldsTree->topLevelItem(i);
        QTreeWidgetItem* copy = child.AddDataFieldGroup(group->text(0));
        for (int j = 0; j < group->childCount(); ++j)
            child.AddDataField(copy, group->child(j)->text(0),
                               group->child(j)->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator);
    }
    for (int i = 0; i < VariablesTree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* category = VariablesTree->topLevelItem(i);
        // Categories are copied directly so that each one, "No category" included, keeps its
        // position; AddVariable then finds it by name.
        auto* copy = new QTreeWidgetItem(child.VariablesTree, QStringList{category->text(0)});
        copy->setIcon(0, ImageList1[imCategory]);
        for (int j = 0; j < category->childCount(); ++j)
            if (const auto* node = dynamic_cast<const TVariableNode*>(category->child(j)))
                child.AddVariable(node->text(0), category->text(0), node->Value);
    }
    if (child.exec() != QDialog::Accepted)
        return;
    // The child's SelectedText replaces the editor's selection.
    eExpression->ReplaceSelection(child.SelectedText());
    eExpression->setFocus();
}

void TExprEditorForm::btnDataFieldClick()
{
    InsertFromChild(epDataField);
}

void TExprEditorForm::btnVariableClick()
{
    InsertFromChild(epVariable);
}

void TExprEditorForm::btnTestClick()
{
    // Starts from Label3's palette; only its text colour is changed below.
    QPalette palette = Label3->palette();
    TdsRPNExpr expression;
    // Whether the failure may come from data fields that have no values.
    auto noValues = [&] {
        // True when NoFieldValues is set and the compiled items include a data field.
        return !NoFieldValues.isEmpty() &&
               std::any_of(expression.Items().begin(), expression.Items().end(),
                           [](const auto& item) { return item->Kind() == RPNKind::DataField; });
    };
    try {
        expression.SetEnvironment(environment_);
        // Every variable node, at any depth, becomes a variable of the expression with its sample
        // value.
        for (QTreeWidgetItemIterator it(VariablesTree); *it; ++it)
            if (const auto* node = dynamic_cast<const TVariableNode*>(*it)) {
                TRPNVariableItem& variable = expression.Variables().Add();
                variable.Name = node->text(0);
                variable.Value = node->Value;
            }
        expression.SetExpression(eExpression->text());
        expression.Compile();
        // Stops before Evaluate when data fields have no values, and reports NoFieldValues.
        if (noValues())
            throw Exception(NoFieldValues);
        const Variant result = expression.Evaluate();
        Label3->setText(result.toString());
        // On success, restores the dialog's own text colour after an earlier red failure.
        palette.setColor(QPalette::WindowText, this->palette().color(QPalette::WindowText));
    } catch (const Exception& e) {
        // Where the expression uses data fields that have no values, that message replaces the
        // exception's.
        Label3->setText(noValues() ? NoFieldValues : e.message());
        palette.setColor(QPalette::WindowText, Qt::red);
    } catch (const std::exception& e) {
        Label3->setText(noValues() ? NoFieldValues : QString::fromUtf8(e.what()));
        palette.setColor(QPalette::WindowText, Qt::red);
    }
    Label3->setPalette(palette);
}

} // namespace vornal::desktop
