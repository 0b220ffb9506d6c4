#pragma once
// Pieces the item wizards share: field lists filled from the test data set,
// lists that Delete clears, choice lists that keep a loaded value they lack,
// the number checks of Finish and the place a moving preview sits in.
#include "FieldType.h"

#include <QComboBox>

class QLineEdit;

namespace vornal {
class TDataSet;
}

namespace vornal::desktop {

// The 16-bit, 32-bit, unsigned 16-bit and 64-bit integer types.
bool IsIntegerColorFieldType(TFieldType Type);
// The types a series can take as values: the integer types above, floating,
// currency, BCD, fixed-precision BCD and auto-increment.
bool IsSeriesValueType(TFieldType Type);

// Empties the list and fills it with the data set's field names in field
// order (only those of an accepted type when Accept is given); then selects
// Preset when it is among them. A null data set leaves the list empty.
void FillFieldList(QComboBox* List, const TDataSet* Data, const QString& Preset,
                   bool (*Accept)(TFieldType) = nullptr);

// Name follows the user's choice in the list, so that filling the list anew
// keeps that choice. Name must outlive the list.
void TrackChoice(QComboBox* List, QString& Name);

// Delete in the list clears its choice.
void ClearChoiceOnDelete(QComboBox* List);

// The entries stand for the ordinals 0, 1, ... of an enumeration. A loaded
// ordinal the list has no entry for shows no choice and is handed back until
// the user picks an entry, so the list never answers -1.
class TOrdinalComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;

    void SetOrdinal(int Ordinal);
    int Ordinal() const;

private:
    int loaded_ = 0;
};

// The ten legend text styles in the order of their ordinals.
void AddLegendStyles(QComboBox* List);

// The text as a 32-bit integer; raises EConvertError.
int IntegerOfText(const QString& Text);
// The edit's text as an integer, or the conversion message shown, the edit
// focused and the action aborted.
int CheckedInteger(QLineEdit* Edit);
// The same for a floating-point number.
double CheckedNumber(QLineEdit* Edit);

// The panel "Panel6" that a preview fills.
QWidget* PreviewPanel(QWidget* View);
// An empty place on a page that a preview panel moves into.
QWidget* PanelSlot();
// Moves the panel into the slot.
void MovePanel(QWidget* Panel, QWidget* Slot);

} // namespace vornal::desktop
