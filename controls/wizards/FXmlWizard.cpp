/*
 * Implements the XML import wizard. On page 1 the user selects the record node in a tree of the
 * loaded document and sets two options about attributes and nested nodes. Page 2 lists the columns
 * proposed for that node, and their type and size can be edited in place. Moving forward from page
 * 1 scans the file into proposed_, and entering page 2 copies proposed_ into the columns model.
 * TXmlTreeModel shows the TXmlTree, TXmlColumnsModel holds the editable rows, and
 * TXmlColumnDelegate supplies the editors and remembers the open one so that Finish can commit it.
 */
#include "FXmlWizard.h"

#include "AdvancedSettingsPages.h"
#include "EventGuard.h"
#include "Exception.h"
#include "FXmlWizardAdvanced.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>

namespace vornal {

// The document's nodes for TreeView1: the index's internal id is the node's
// number in the tree.
class TXmlTreeModel : public QAbstractItemModel {
public:
    // The tree is held by reference and read on every call; the model keeps no copy of its nodes.
    explicit TXmlTreeModel(const TXmlTree& tree, QObject* parent) : QAbstractItemModel(parent), tree_(tree) {}

    // load runs between beginResetModel and endResetModel, so views drop their indexes before the
    // tree changes under them. The reset is closed even when load throws, and the exception then
    // goes on to the caller.
    void Reload(const std::function<void()>& load)
    {
        beginResetModel();
        try {
            load();
        } catch (...) {
            endResetModel();
            throw;
        }
        endResetModel();
    }

    // An invalid index stands for the root, node 0. Every other index carries its node number in
    // internalId.
    int Node(const QModelIndex& index) const { return index.isValid() ? int(index.internalId()) : 0; }

    QModelIndex index(int row, int column, const QModelIndex& parent) const override
    {
        // The parent node's Children list maps a row to the child's node number.
        const QList<int>& children = tree_.Item(Node(parent)).Children;
        if (column != 0 || row < 0 || row >= children.size())
            return {};
        return createIndex(row, 0, quintptr(children[row]));
    }

    QModelIndex parent(const QModelIndex& child) const override
    {
        // A parent of 0 or less means the child sits directly under the root, which views expect
        // as the invalid index. Otherwise the parent's Row field gives its own row, which
        // createIndex needs.
        const int parent = child.isValid() ? tree_.Item(Node(child)).Parent : 0;
        if (parent <= 0)
            return {};
        return createIndex(tree_.Item(parent).Row, 0, quintptr(parent));
    }

    int rowCount(const QModelIndex& parent) const override
    {
        // Only column 0 has children, as item views expect of a tree model.
        return parent.column() > 0 ? 0 : int(tree_.Item(Node(parent)).Children.size());
    }

    int columnCount(const QModelIndex&) const override { return 1; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || role != Qt::DisplayRole)
            return {};
        return tree_.Item(Node(index)).Caption;
    }

private:
    const TXmlTree& tree_;
};

// The rows of eList2: name, type and size of each proposed column; the type
// and the size can be edited.
class TXmlColumnsModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    QList<TXmlColumn> Rows;

    void Reset(const QList<TXmlColumn>& rows)
    {
        beginResetModel();
        Rows = rows;
        endResetModel();
    }

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(Rows.size()); }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 3; }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        static const char* const captions[] = {"Column", "DataType", "Size"};
        // Anything other than the three horizontal display captions goes to the base class.
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 2)
            return QAbstractTableModel::headerData(section, orientation, role);
        return QString::fromLatin1(captions[section]);
    }

    // eList2GetText: the name, the type's text and the size; an empty text
    // shows as five blanks.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
            return {};
        const TXmlColumn& row = Rows[index.row()];
        QString text;
        if (index.column() == 0)
            text = row.Name;
        else if (index.column() == 1)
            text = TXmlImportWizardForm::DataTypeNames().value(row.DataType);
        else
            text = QString::number(row.Size);
        // Only the display role gets the blanks, and editors reading the edit role get the real
        // empty text. A DataType outside the names list yields an empty string through value().
        return text.isEmpty() && role == Qt::DisplayRole ? QStringLiteral("     ") : text;
    }

    // eList2Editing: the type and the size only.
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags flags = QAbstractTableModel::flags(index);
        return index.column() == 1 || index.column() == 2 ? flags | Qt::ItemIsEditable : flags;
    }

    // eList2Edited: the type by its place in the list; a size that is no
    // integer leaves the size as it was.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!index.isValid() || role != Qt::EditRole)
            return false;
        TXmlColumn& row = Rows[index.row()];
        bool ok = false;
        // Both editable columns arrive as text, because the delegate sends the combo's index as a
        // number. "2" in column 1 sets Float. "-1" or "7" is refused there because there are seven
        // names. Any integer is accepted as a size.
        const int number = value.toString().trimmed().toInt(&ok);
        if (!ok || (index.column() == 1 && (number < 0 || number >= TXmlImportWizardForm::DataTypeNames().size())))
            return false;
        if (index.column() == 1)
            row.DataType = number;
        else if (index.column() == 2)
            row.Size = number;
        else
            return false;
        emit dataChanged(index, index);
        return true;
    }
};

// eList2CreateEditor: a combo of the type list for the type, an edit with
// its text selected for the size.
class TXmlColumnDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        QWidget* editor = nullptr;
        // Column 0 gets no editor (null is returned), and open_ then holds null as well.
        if (index.column() == 1) {
            auto* combo = new QComboBox(parent);
            combo->setObjectName(QStringLiteral("eDataType"));
            combo->addItems(TXmlImportWizardForm::DataTypeNames());
            editor = combo;
        } else if (index.column() == 2) {
            auto* edit = new QLineEdit(parent);
            edit->setObjectName(QStringLiteral("eSize"));
            editor = edit;
        }
        open_ = editor;
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        const auto& rows = static_cast<const TXmlColumnsModel*>(index.model())->Rows;
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // The combo lists the names in DataType order, so the stored number is the combo
            // index.
            combo->setCurrentIndex(rows[index.row()].DataType);
        } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            edit->setText(QString::number(rows[index.row()].Size));
            edit->selectAll();
        }
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            model->setData(index, QString::number(combo->currentIndex()));
        else if (auto* edit = qobject_cast<QLineEdit*>(editor))
            model->setData(index, edit->text());
    }

    void destroyEditor(QWidget* editor, const QModelIndex& index) const override
    {
        // open_ is cleared only when the remembered editor is the one being destroyed. Being a
        // QPointer, it also turns null by itself when that editor is deleted.
        if (open_ == editor)
            open_ = nullptr;
        QStyledItemDelegate::destroyEditor(editor, index);
    }

    // Takes the open editor's value and closes it.
    void EndEdit()
    {
        if (QWidget* editor = open_) {
            // commitData writes the value through setModelData, and closeEditor then has the view
            // destroy the editor, which clears open_ through destroyEditor.
            emit commitData(editor);
            emit closeEditor(editor);
        }
    }

    QWidget* OpenEditor() const { return open_; }

private:
    // The field is mutable because createEditor and destroyEditor are const overrides.
    mutable QPointer<QWidget> open_;
};

const QStringList& TXmlImportWizardForm::DataTypeNames()
{
    // The order fixes the DataType numbers, 0 String through 6 Currency. These are the values
    // stored in TXmlColumn and used as combo indexes.
    static const QStringList names = {QStringLiteral("String"), QStringLiteral("Integer"), QStringLiteral("Float"),
                                      QStringLiteral("Date"),   QStringLiteral("Bool"),    QStringLiteral("Time"),
                                      QStringLiteral("Currency")};
    return names;
}

TXmlImportWizardForm::TXmlImportWizardForm(QWidget* parent) : TWizardForm(parent)
{
    setWindowTitle(QStringLiteral("Xml import wizard"));
    resize(609, 396 + 80);
    // By default the dialog runs modally through exec. btnAdvancedClick reads the formats back
    // only when this returns true.
    ShowAdvanced = [](TXmlImportWizardAdvancedForm& form) { return form.exec() == QDialog::Accepted; };

    // Page 1: the record node.
    TreeView1 = new QTreeView;
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setFixedHeight(200);
    TreeView1->setIndentation(19);
    TreeView1->setHeaderHidden(true);
    TreeView1->setUniformRowHeights(true);
    TreeView1->setSelectionMode(QAbstractItemView::SingleSelection);
    // The model reads tree_ directly, so loading must go through Reload for the view to notice the
    // change.
    treeModel_ = new TXmlTreeModel(tree_, this);
    TreeView1->setModel(treeModel_);
    cbAttributesAsFields = new QCheckBox(QStringLiteral("&Attributes are fields"));
    cbAttributesAsFields->setObjectName(QStringLiteral("cbAttributesAsFields"));
    cbExpandNodeAsFields = new QCheckBox(QStringLiteral("E&xpand nodes as fields"));
    cbExpandNodeAsFields->setObjectName(QStringLiteral("cbExpandNodeAsFields"));
    auto* first = new QVBoxLayout(tabStartPage);
    first->addWidget(TreeView1);
    first->addWidget(cbAttributesAsFields);
    first->addWidget(cbExpandNodeAsFields);
    first->addStretch(1);

    // Page 2: the columns.
    TabSheet3 = AddPage(QStringLiteral("TabSheet3"));
    btnAdvanced = PageButton("btnAdvanced", "&Advanced settings");
    eList2 = new QTableView;
    eList2->setObjectName(QStringLiteral("eList2"));
    columns_ = new TXmlColumnsModel(this);
    delegate_ = new TXmlColumnDelegate(this);
    eList2->setModel(columns_);
    eList2->setItemDelegate(delegate_);
    eList2->setShowGrid(true);
    eList2->verticalHeader()->hide();
    eList2->verticalHeader()->setDefaultSectionSize(24);
    eList2->setSelectionBehavior(QAbstractItemView::SelectRows);
    eList2->setSelectionMode(QAbstractItemView::SingleSelection);
    // Double-click or the edit key opens an editor. A single click goes to eList2ColumnClick
    // instead.
    eList2->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    eList2->setColumnWidth(0, 121);
    eList2->setColumnWidth(1, 216);
    eList2->setColumnWidth(2, 100);
    auto* second = new QVBoxLayout(TabSheet3);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("This screen lets you select each column and set the data format.")), 1);
    top->addWidget(btnAdvanced);
    second->addLayout(top);
    second->addWidget(eList2, 1);

    connect(btnAdvanced, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnAdvancedClick(); }); });
    connect(eList2, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { RunGuarded([&] { eList2ColumnClick(index.column()); }); });
}

TXmlImportWizardForm::~TXmlImportWizardForm() = default;

void TXmlImportWizardForm::LoadFile(const QString& FileName)
{
    fileName_ = FileName;
    // fileName_ is kept for the column scan in PageChanging. tree_ is refilled inside the model
    // reset.
    treeModel_->Reload([&] { tree_.LoadFile(FileName); });
}

QString TXmlImportWizardForm::Path(bool parent) const
{
    // The selection, not the current item, which focusing the view sets.
    const QModelIndexList selection = TreeView1->selectionModel()->selectedIndexes();
    // With nothing selected, both the record path and the root path are empty.
    if (selection.isEmpty())
        return QString();
    const QModelIndex selected = selection.first();
    const int node = treeModel_->Node(selected);
    // For the root path, the selected node's Parent is turned into a path, giving the record
    // node's parent.
    return tree_.Path(parent ? tree_.Item(node).Parent : node);
}

QString TXmlImportWizardForm::GetRecordNodePath() const
{
    return Path(false);
}

QString TXmlImportWizardForm::GetRootPath() const
{
    return Path(true);
}

const QList<TXmlColumn>& TXmlImportWizardForm::Columns() const
{
    return columns_->Rows;
}

void TXmlImportWizardForm::PageChanging(int OldPage, int NewPage, bool Forward)
{
    // Only the forward move from page 1 to page 2 scans the file. Going back to page 1 leaves
    // proposed_ as it is.
    if (!Forward || OldPage != 1 || NewPage != 2)
        return;
    // FillColumns: a pass over the file up to the record node's end.
    QFile file(fileName_);
    bool found = false;
    if (!fileName_.isEmpty()) {
        // XmlRecordColumns fills proposed_ for the selected node under the two checkbox options
        // and reports whether it found the node.
        OpenXmlFile(file);
        found = XmlRecordColumns(file, fileName_, GetRecordNodePath(), cbAttributesAsFields->isChecked(),
                                 cbExpandNodeAsFields->isChecked(), proposed_);
    }
    // Throwing here stops MoveTo before the page switches, so the user stays on page 1 and sees
    // the message.
    if (!found)
        throw Exception(QStringLiteral("Select the record node."));
}

void TXmlImportWizardForm::PageChanged(int, int NewPage, bool)
{
    lblInfo->setText(QStringLiteral(" Choose the first record node"));
    // Every entry to page 2 replaces the rows with a fresh copy of proposed_, so edits made before
    // going back are dropped.
    if (NewPage == 2)
        columns_->Reset(proposed_);
}

void TXmlImportWizardForm::eList2ColumnClick(int Column)
{
    if (columns_->Rows.isEmpty())
        return;
    // The row comes from the current index, or row 0 when there is none. A click in the type or
    // size column opens that cell's editor, and a click on the name does nothing more.
    QModelIndex focused = eList2->currentIndex();
    if (!focused.isValid())
        focused = columns_->index(0, 0);
    if (Column == 1 || Column == 2) {
        const QModelIndex cell = columns_->index(focused.row(), Column);
        eList2->setCurrentIndex(cell);
        eList2->edit(cell);
    }
}

void TXmlImportWizardForm::eList2Exit()
{
    delegate_->EndEdit();
}

void TXmlImportWizardForm::Finish()
{
    // A type or size still open in an editor is committed before the dialog closes, so Columns
    // includes it.
    eList2Exit();
    TWizardForm::Finish();
}

void TXmlImportWizardForm::btnAdvancedClick()
{
    TXmlImportWizardAdvancedForm form(this);
    // The dialog is filled from Formats, and Formats is overwritten only on OK. On cancel it stays
    // as it was.
    ShowTextFormats(form, Formats);
    if (ShowAdvanced(form))
        ReadTextFormats(form, Formats);
}

} // namespace vornal
