#pragma once
// The base of the wizards of every item kind that reads a query: caption and
// description, the database, the SQL text with a test run and its preview
// grid, and the calculated fields. Project data come from the open dashboard.
#include "FItemWizard.h"

#include <memory>

class QComboBox;
class QSplitter;
class QTreeWidget;

namespace vornal {
class TCalculatedField;
class TCalculatedFields;
class TDashboardDatabase;
class TDashboardExprEnvironment;
class TDashboardProject;
class TDBGridEh;
class TQueryDataSet;
class TdsCodeEditor;
} // namespace vornal

namespace vornal::desktop {

class TCalculatedFieldForm;

class TConnectionWizardForm : public TItemWizardForm {
    Q_OBJECT
public:
    explicit TConnectionWizardForm(QWidget* parent = nullptr);
    ~TConnectionWizardForm() override;

    QWidget* tabDatabase = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* eDatabase = nullptr;

    QWidget* tabSQL = nullptr;
    TdsCodeEditor* eSQL = nullptr;
    QPushButton* btnTest = nullptr;
    QSplitter* Splitter1 = nullptr;
    TDBGridEh* DBGridEh1 = nullptr;

    QWidget* tabCalcFields = nullptr;
    QTreeWidget* eCalcFields = nullptr;
    QPushButton* btnAddCalc = nullptr;
    QPushButton* btnEditCalc = nullptr;
    QPushButton* btnDeleteCalc = nullptr;

    // The project of the open dashboard; null without one.
    TDashboardProject* Project() const;
    // The wizard's own calculated fields, bound to an environment like the
    // item's whose data set is the test's.
    TCalculatedFields* CalculatedFields() const { return calculatedFields_.get(); }
    // The data set of the last test; null before it.
    TQueryDataSet* TestDataSet() const { return testDataSet_.get(); }

    // Runs the SQL text as the item will (variables substituted, parameters
    // bound, calculated fields added) and shows the result in the preview grid.
    void btnTestClick();
    // The calculated-field dialog: a new field on OK of Add, the selected
    // one stored back on OK of Edit.
    void btnAddCalcClick();
    void btnEditCalcClick();
    // Asks, then deletes the selected calculated field.
    void btnDeleteCalcClick();
    // The completion list of eSQL for the text before the caret: the tables
    // of the selected database, or after "." the fields of the table named
    // before it.
    QStringList CompletionProposals(const QString& TextBeforeCaret);
    // The calculated-field list anew, the row Row selected when it exists.
    void FillCalcFields(int Row);
    void FormShow() override;

protected:
    void PageChanged(int OldPage, int NewPage, bool Forward) override;
    void PageChanging(int OldPage, int NewPage, bool Forward) override;
    void Finish() override;
    // Run after the test data set opened.
    virtual void AfterTest();

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TDashboardDatabase* SelectedDatabase() const;
    // The row of the selected calculated field; -1 when none.
    int SelectedCalcField() const;
    // The dialog loaded from Field (when given); on OK stored into Target.
    bool RunCalculatedFieldForm(TCalculatedField* Field, TCalculatedField& Target);
    void BuildDatabasePage();
    void BuildSQLPage();
    void BuildCalcFieldsPage();
    void FreeTestDataSet();
    // The test data set's calculated-fields handler; a value that cannot be
    // calculated leaves its cell empty.
    void CalcPreviewFields();

    std::unique_ptr<TCalculatedFields> calculatedFields_;
    std::unique_ptr<TDashboardExprEnvironment> previewEnvironment_;
    std::unique_ptr<TQueryDataSet> testDataSet_;
    // The calculated fields changed after the last test.
    bool previewStale_ = false;
};

} // namespace vornal::desktop
