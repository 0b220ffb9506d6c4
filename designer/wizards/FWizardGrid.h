#pragma once
// The grid item's wizard: the query pages, then the columns' captions,
// formats and visibility, and the row and column colours. The result columns
// follow the preview grid's columns, whose widths the user may drag.
#include "FConnectionWizard.h"

#include <memory>

class QScrollArea;
class QTableWidget;

namespace vornal {
class TdsColorButton;
class TGridColumns;
} // namespace vornal

namespace vornal::desktop {

class TGridWizardForm : public TConnectionWizardForm {
    Q_OBJECT
public:
    explicit TGridWizardForm(QWidget* parent = nullptr);
    ~TGridWizardForm() override;

    QWidget* tabColumns = nullptr;
    QTableWidget* eColumns = nullptr;
    QComboBox* ComboBox1 = nullptr;

    QWidget* tabColors = nullptr;
    TdsColorButton* eEven = nullptr;
    TdsColorButton* eOdd = nullptr;
    QComboBox* eColorField = nullptr;
    QScrollArea* eColumnColors = nullptr;

    // The item's columns, copied in by the editor before showing; the pages
    // start from them and keep the user's changes in them while open.
    TGridColumns* SavedColumns() const { return savedColumns_.get(); }
    // The item's colour field, selected whenever the list is filled; it
    // follows the user's choice.
    QString PresetColorField;
    // The columns Finish built, one per preview column.
    TGridColumns* ResultColumns() const { return resultColumns_.get(); }

    // The colour button of page 6 with that tag (10000 + field index for a
    // column's cells, 20000 + field index for its title); null when none.
    TdsColorButton* ColumnColorButton(int Tag) const;

protected:
    void PageChanging(int OldPage, int NewPage, bool Forward) override;
    void PageChanged(int OldPage, int NewPage, bool Forward) override;
    void AfterTest() override;
    void Finish() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildColumnsPage();
    void BuildColorsPage();
    void FillColumns();
    void FillColumnColors();
    // The rows of page 5 and the buttons of page 6 into the saved columns.
    void KeepColumns();
    void KeepColumnColors();
    void CellSelected(int Row, int Column);
    void WriteChoice();

    std::unique_ptr<TGridColumns> savedColumns_;
    std::unique_ptr<TGridColumns> resultColumns_;
    QWidget* colorRows_ = nullptr;
};

} // namespace vornal::desktop
