/*
 * Copies the values several item editors share between an item and its wizard: caption and
 * description for every kind, and for data-set items also the database choice, the SQL text and
 * the calculated fields. Memo texts and string lists convert through newline joins and splits.
 */
#include "ItemEditorCopies.h"

#include "DashboardDataset.h"
#include "dsCodeEditor.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace vornal::desktop {

namespace {

// A memo's text and the lines it stands for, both ways without loss.
QString EditorText(const TStrings& Lines)
{
    return Lines.ToStringList().join(u'\n');
}

void StoreEditorText(TStrings& Lines, const QString& Text)
{
    // An empty memo stores no lines, because splitting an empty text would give one empty line;
    // the lines "a" and "" join to "a\n" and split back to the same two lines.
    Lines.SetStrings(Text.isEmpty() ? QStringList() : Text.split(u'\n'));
}

} // namespace

void LoadCaption(TItemWizardForm& Wizard, const TDashboardItem& Item)
{
    Wizard.eCaption->setText(Item.Caption());
    Wizard.eDescription->setPlainText(EditorText(*Item.Description()));
}

void StoreCaption(TItemWizardForm& Wizard, TDashboardItem& Item)
{
    Item.SetCaption(Wizard.eCaption->text());
    StoreEditorText(*Item.Description(), Wizard.eDescription->toPlainText());
}

void LoadQuery(TConnectionWizardForm& Wizard, const TDashboardDataset& Item)
{
    LoadCaption(Wizard, Item);
    // findText answers -1 for a database not in the list, and index -1 clears the choice;
    // MatchFixedString ignores case, so "Sales" selects an entry "SALES".
    Wizard.eDatabase->setCurrentIndex(Wizard.eDatabase->findText(Item.Database(), Qt::MatchFixedString));
    Wizard.eSQL->setText(EditorText(*Item.SQL()));
    Wizard.CalculatedFields()->Assign(Item.CalculatedFields());
}

void StoreQuery(TConnectionWizardForm& Wizard, TDashboardDataset& Item)
{
    StoreCaption(Wizard, Item);
    Item.SetDatabase(Wizard.eDatabase->currentText());
    Item.CalculatedFields()->Assign(Wizard.CalculatedFields());
    StoreEditorText(*Item.SQL(), Wizard.eSQL->text());
}

} // namespace vornal::desktop
