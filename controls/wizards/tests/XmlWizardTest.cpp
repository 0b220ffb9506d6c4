// The XML import wizard on Qt's offscreen platform, driven as a user would:
// the tree of a file, the record node chosen in it, the proposed columns
// under each option, and their type and size edited in the grid.
#include "Exception.h"
#include "FXmlWizard.h"
#include "FXmlWizardAdvanced.h"
#include "dsMsgBox.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeView>
#include <gtest/gtest.h>

namespace vornal {
namespace {

// The first person has child elements id and name and an address with an attribute and two
// children. The second person has only an "other" child, so columns taken from it would differ.
const QByteArray kPeople = R"(<?xml version="1.0"?>
<list>
  <!-- people -->
  <person id="7">
    <id>1</id>
    <name>Ann</name>
    <address zip="0150"><street>Main</street><city>Oslo</city></address>
  </person>
  <person id="8"><other>2</other></person>
</list>
)";

class XmlWizardTest : public ::testing::Test {
protected:
    // Every test starts on page 1 with people.xml loaded and the wizard shown.
    void SetUp() override
    {
        SetMessageBoxes(nullptr);
        HeadlessMessageBoxes().clear();
        Write("people.xml", kPeople);
        wizard.LoadFile(dir.filePath("people.xml"));
        wizard.show();
    }

    // Truncate makes a second write of the same name replace the old contents.
    void Write(const QString& name, const QByteArray& bytes)
    {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // Selects the tree item reached by the captions, each the row-th of its
    // name under the item before.
    void Select(std::initializer_list<std::pair<QString, int>> steps)
    {
        QAbstractItemModel& model = *wizard.TreeView1->model();
        QModelIndex at;
        for (const auto& [caption, nth] : steps) {
            int seen = 0;
            QModelIndex found;
            // Stops at the first match, and seen counts only items whose caption matches, so nth
            // picks among same-named siblings.
            for (int row = 0; row < model.rowCount(at) && !found.isValid(); ++row)
                if (model.index(row, 0, at).data().toString() == caption && seen++ == nth)
                    found = model.index(row, 0, at);
            // On failure the helper returns without changing the selection, and the test goes on.
            ASSERT_TRUE(found.isValid()) << caption.toStdString();
            at = found;
        }
        wizard.TreeView1->setCurrentIndex(at);
    }

    // Every row of the grid as its three texts.
    QStringList Grid() const
    {
        QStringList rows;
        const QAbstractItemModel& model = *wizard.eList2->model();
        for (int row = 0; row < model.rowCount(); ++row)
            rows << model.index(row, 0).data().toString() + u'|' + model.index(row, 1).data().toString() + u'|' +
                        model.index(row, 2).data().toString();
        return rows;
    }

    // The grid's open editor of that name (a closed one waits for deletion).
    template <class Editor>
    Editor* OpenEditor(const char* name) const
    {
        for (Editor* editor : wizard.eList2->findChildren<Editor*>(QString::fromLatin1(name)))
            if (editor->isVisible())
                return editor;
        return nullptr;
    }

    static QStringList Messages() { return HeadlessMessageBoxes().messages(); }

    // The directory is constructed before the wizard and destroyed after it.
    QTemporaryDir dir;
    TXmlImportWizardForm wizard;
};

// The list element has exactly three children, a comment and two persons, so whitespace between
// the elements adds no items. A text node sits two levels below the first person.
TEST_F(XmlWizardTest, TheTreeShowsEveryNodeAndThePathsFollowTheSelection)
{
    EXPECT_EQ(wizard.windowTitle(), "Xml import wizard (step 1 of 2)");
    EXPECT_EQ(wizard.lblInfo->text(), " Choose the first record node");
    QAbstractItemModel& model = *wizard.TreeView1->model();
    ASSERT_EQ(model.rowCount(), 1);
    const QModelIndex list = model.index(0, 0);
    QStringList captions;
    for (int row = 0; row < model.rowCount(list); ++row)
        captions << model.index(row, 0, list).data().toString();
    EXPECT_EQ(captions, QStringList({"#comment", "person", "person"}));
    EXPECT_EQ(model.index(0, 0, model.index(0, 0, model.index(1, 0, list))).data().toString(), "#text");

    // Nothing selected gives an empty record path. The root path is the record node's parent, so
    // selecting the list element itself leaves it empty.
    EXPECT_EQ(wizard.GetRecordNodePath(), "");
    Select({{"list", 0}, {"person", 0}});
    EXPECT_EQ(wizard.GetRecordNodePath(), "/list/person");
    EXPECT_EQ(wizard.GetRootPath(), "/list");
    Select({{"list", 0}});
    EXPECT_EQ(wizard.GetRootPath(), "");
}

// Next with no selection, and again with a comment node, both stay on page 1 and show the same
// message.
TEST_F(XmlWizardTest, NextWithoutARecordNodeStays)
{
    wizard.btnNext->click();
    Select({{"list", 0}, {"#comment", 0}});
    wizard.btnNext->click();
    EXPECT_EQ(wizard.GetPageNo(), 1);
    EXPECT_EQ(Messages(), QStringList({"Select the record node.", "Select the record node."}));
}

// Selecting the second person still yields the first person's children. The address's children
// appear only with expanding on, and its zip attribute only with both options on. Every proposed
// column is String with size 50.
TEST_F(XmlWizardTest, ColumnsFollowTheOptionsAndComeFromTheFirstSibling)
{
    struct {
        bool attributes, expand;
        QStringList grid;
    } const cases[] = {
        {false, false, {"id|String|50", "name|String|50"}},
        {false, true, {"id|String|50", "name|String|50", "street|String|50", "city|String|50"}},
        {true, false, {"id|String|50", "name|String|50"}},
        {true, true, {"id|String|50", "name|String|50", "street|String|50", "city|String|50", "zip|String|50"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.attributes << c.expand);
        wizard.cbAttributesAsFields->setChecked(c.attributes);
        wizard.cbExpandNodeAsFields->setChecked(c.expand);
        // The second person: its own columns would be "other".
        Select({{"list", 0}, {"person", 1}});
        wizard.btnNext->click();
        ASSERT_EQ(wizard.GetPageNo(), 2);
        EXPECT_EQ(Grid(), c.grid);
        // Back to page 1 so the next case's options and selection apply when its columns are
        // proposed.
        wizard.btnPrevious->click();
    }
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();
}

TEST_F(XmlWizardTest, TypeAndSizeAreEditedInTheGrid)
{
    Select({{"list", 0}, {"person", 0}});
    wizard.btnNext->click();
    ASSERT_EQ(Grid().size(), 2);
    EXPECT_EQ(wizard.windowTitle(), "Xml import wizard (step 2 of 2)");
    EXPECT_EQ(wizard.btnNext->text(), "&Finish");
    // The name column cannot be edited; only type and size are changed in the grid.
    EXPECT_FALSE(wizard.eList2->model()->flags(wizard.eList2->model()->index(0, 0)) & Qt::ItemIsEditable);

    // A click in the type column of the unfocused grid edits the first row's type.
    wizard.eList2ColumnClick(1);
    auto* combo = OpenEditor<QComboBox>("eDataType");
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->count(), 7);
    EXPECT_EQ(combo->currentText(), "String");
    combo->setCurrentIndex(1);
    // Leaving the grid commits the open editor; index 1 of the seven types is Integer.
    wizard.eList2Exit();
    EXPECT_EQ(Grid().first(), "id|Integer|50");

    // The size editor opens with all its text selected. An ASSERT here returns from the lambda
    // only.
    const auto editSize = [&](const QString& text) {
        wizard.eList2->setCurrentIndex(wizard.eList2->model()->index(1, 0));
        wizard.eList2ColumnClick(2);
        auto* edit = OpenEditor<QLineEdit>("eSize");
        ASSERT_TRUE(edit);
        EXPECT_EQ(edit->selectedText(), edit->text());
        edit->setText(text);
    };
    editSize("12");
    wizard.eList2Exit();
    EXPECT_EQ(Grid()[1], "name|String|12");
    editSize("abc");
    wizard.eList2Exit();
    EXPECT_EQ(Grid()[1], "name|String|12") << "a size that is no integer is kept";

    // Finish takes an edit in progress.
    editSize("30");
    // Finish commits the size still being edited, so Columns() holds 30 without a call to
    // eList2Exit.
    wizard.btnNext->click();
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
    ASSERT_EQ(wizard.Columns().size(), 2);
    EXPECT_EQ(wizard.Columns()[0].DataType, 1);
    EXPECT_EQ(wizard.Columns()[1].Size, 30);
}

TEST_F(XmlWizardTest, AdvancedSettingsStartEmptyAndAreReadBackOnOK)
{
    bool accept = false;
    // The hook stands in for the dialog, and its return value says whether OK was pressed. The
    // fields it fills are read back only when it returns true.
    wizard.ShowAdvanced = [&](TXmlImportWizardAdvancedForm& form) {
        EXPECT_EQ(form.windowTitle(), "Advanced settings");
        EXPECT_TRUE(form.eThousandSep->text().isEmpty());
        EXPECT_TRUE(form.eDateFormat->text().isEmpty());
        form.eThousandSep->setText(".");
        form.eDecimalSep->setText("");
        form.eDateFormat->setText("yyyy-mm-dd");
        form.eTrue->setText("yes");
        return accept;
    };
    wizard.btnAdvancedClick();
    EXPECT_TRUE(wizard.Formats.DateFormat.isEmpty()) << "Cancel keeps the formats";
    accept = true;
    wizard.btnAdvancedClick();
    EXPECT_EQ(wizard.Formats.ThousandSeparator, u'.');
    // An empty separator field is read as the character with code 0.
    EXPECT_EQ(wizard.Formats.DecimalSeparator, QChar(0));
    EXPECT_EQ(wizard.Formats.DateFormat, "yyyy-mm-dd");
    EXPECT_EQ(wizard.Formats.BoolTrue, "yes");
}

TEST_F(XmlWizardTest, AMalformedFileLeavesTheTreeEmpty)
{
    Write("bad.xml", "<list>\n<person></list>");
    TXmlImportWizardForm other;
    try {
        other.LoadFile(dir.filePath("bad.xml"));
        FAIL() << "no error";
    } catch (const Exception& e) {
        // The error is the file path, a colon, then the parser's text with its line and column.
        // The failed load adds no items to the tree.
        EXPECT_EQ(e.message(), dir.filePath("bad.xml") + ": Opening and ending tag mismatch. (line 2, column 15)");
    }
    EXPECT_EQ(other.TreeView1->model()->rowCount(), 0);
}

} // namespace
} // namespace vornal
