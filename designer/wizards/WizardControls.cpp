/*
 * Gives the item wizards their common control behaviour. Field lists are refilled from a data set
 * with signals blocked, so a tracked name keeps the user's choice apart from the list's contents.
 * Number edits are converted through the Format helpers, and a failed conversion focuses the edit
 * and aborts through ShowErrorAndAbort. Preview views sit in margin-free panels that move into
 * empty slots on whichever page shows them.
 */
#include "WizardControls.h"

#include "DataSet.h"
#include "Exception.h"
#include "Format.h"
#include "dsMsgBox.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include <limits>

namespace vornal::desktop {

namespace {

class TDeleteClearsChoice : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Delete is consumed: the choice becomes -1 and the key never reaches the list, while
        // every other event passes on. The cast holds because the filter is installed only on
        // combo boxes.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
            static_cast<QComboBox*>(watched)->setCurrentIndex(-1);
            return true;
        }
        return false;
    }
};

// On Exception it focuses the edit, selects its whole text and calls ShowErrorAndAbort, which must
// not return, since this path has no value to give back.
template <class TConvert>
auto CheckedValue(QLineEdit* Edit, TConvert Convert)
{
    try {
        return Convert(Edit->text());
    } catch (const Exception& e) {
        Edit->setFocus();
        Edit->selectAll();
        ShowErrorAndAbort(e.message());
    }
}

} // namespace

bool IsIntegerColorFieldType(TFieldType Type)
{
    return Type == ftSmallint || Type == ftInteger || Type == ftWord || Type == ftLargeint;
}

bool IsSeriesValueType(TFieldType Type)
{
    return IsIntegerColorFieldType(Type) || Type == ftFloat || Type == ftCurrency || Type == ftBCD ||
           Type == ftFMTBcd || Type == ftAutoInc;
}

void FillFieldList(QComboBox* List, const TDataSet* Data, const QString& Preset, bool (*Accept)(TFieldType))
{
    // Signals are blocked while the list is cleared and refilled, so currentTextChanged never
    // reaches a TrackChoice handler and the tracked name survives the refill; the blocker restores
    // them on return.
    const QSignalBlocker quiet(List);
    List->clear();
    if (Data)
        for (const auto& field : Data->Fields())
            if (!Accept || Accept(field->DataType()))
                List->addItem(field->FieldName());
    // An empty preset, or one not found, gives index -1 and no choice; the match ignores case, so
    // the preset "amount" selects a field AMOUNT.
    List->setCurrentIndex(Preset.isEmpty() ? -1 : List->findText(Preset, Qt::MatchFixedString));
}

void TrackChoice(QComboBox* List, QString& Name)
{
    // With List as the context object, the connection ends when the list is destroyed; a cleared
    // choice sends an empty text, so Name becomes empty too.
    QObject::connect(List, &QComboBox::currentTextChanged, List, [&Name](const QString& text) { Name = text; });
}

void ClearChoiceOnDelete(QComboBox* List)
{
    // The filter is parented to the list and is deleted with it.
    List->installEventFilter(new TDeleteClearsChoice(List));
}

void TOrdinalComboBox::SetOrdinal(int Ordinal)
{
    loaded_ = Ordinal;
    // The ordinal is remembered even when it is shown: on a list of four, SetOrdinal(2) selects
    // entry 2, while SetOrdinal(7) shows no choice.
    setCurrentIndex(Ordinal >= 0 && Ordinal < count() ? Ordinal : -1);
}

int TOrdinalComboBox::Ordinal() const
{
    // Any selection wins over the loaded value; after SetOrdinal(7), picking entry 1 and then
    // clearing the choice answers 7 again.
    return currentIndex() >= 0 ? currentIndex() : loaded_;
}

void AddLegendStyles(QComboBox* List)
{
    List->addItems({QStringLiteral("Plain"), QStringLiteral("Value on the left"), QStringLiteral("Value on the right"),
                    QStringLiteral("Percent on the left"), QStringLiteral("Percent on the right"),
                    QStringLiteral("X value"), QStringLiteral("Value"), QStringLiteral("Percent"),
                    QStringLiteral("X and value"), QStringLiteral("X and percent")});
}

int IntegerOfText(const QString& Text)
{
    // The value is held as qint64 and checked against int's range: "2147483648" is one past the
    // maximum and raises EConvertError naming the text.
    const qint64 value = StrToInt(Text);
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(Text));
    return int(value);
}

int CheckedInteger(QLineEdit* Edit)
{
    return CheckedValue(Edit, IntegerOfText);
}

double CheckedNumber(QLineEdit* Edit)
{
    return CheckedValue(Edit, [](const QString& text) { return StrToFloat(text); });
}

QWidget* PreviewPanel(QWidget* View)
{
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("Panel6"));
    auto* layout = new QVBoxLayout(panel);
    // Zero margins let the view fill the panel edge to edge.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(View);
    return panel;
}

QWidget* PanelSlot()
{
    auto* slot = new QWidget;
    auto* layout = new QVBoxLayout(slot);
    layout->setContentsMargins(0, 0, 0, 0);
    return slot;
}

void MovePanel(QWidget* Panel, QWidget* Slot)
{
    // Adding the panel to the slot's layout reparents it to the slot, so it leaves the page it was
    // shown on.
    Slot->layout()->addWidget(Panel);
}

} // namespace vornal::desktop
