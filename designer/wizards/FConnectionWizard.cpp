/*
 * Adds three pages to an item wizard for defining a query: a database choice, the SQL text with a
 * test grid, and a list of calculated fields. Test runs the SQL through the chosen database's
 * connection into testDataSet_, adds the calculated fields to it and shows it in the grid.
 * previewEnvironment_ is the expression environment those fields evaluate in and points at the
 * test data set. Page changes rerun the test when it is missing or stale, and Finish passes on to
 * the base wizard only with an active test data set.
 */
#include "FConnectionWizard.h"

#include "ActionGuard.h"
#include "CalculatedFields.h"
#include "DBGridEh.h"
#include "DMDashboard.h"
#include "DashboardCanvas.h"
#include "DashboardExprEnvironment.h"
#include "DashboardProject.h"
#include "DashboardQueryText.h"
#include "FCalculatedField.h"
#include "QueryDataSet.h"
#include "dsCodeEditor.h"
#include "dsExprFunctions.h"
#include "dsMsgBox.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vornal::desktop {

namespace {

// Values compared with the OldPage and NewPage numbers the base wizard passes.
enum TQueryWizardPage { qpDatabase = 2, qpSQL = 3, qpCalcFields = 4 };

bool IsTableNameChar(QChar c)
{
    // The dot counts as a name character so a qualified name like "dbo.orders" is taken whole in
    // CompletionProposals.
    return c.isLetterOrNumber() || c == u'_' || c == u'.';
}

} // namespace

TConnectionWizardForm::TConnectionWizardForm(QWidget* parent)
    : TItemWizardForm(parent), calculatedFields_(std::make_unique<TCalculatedFields>()),
      previewEnvironment_(std::make_unique<TDashboardExprEnvironment>())
{
    // The environment gets the standard functions before the calculated fields are bound to it.
    RegisterStandardFunctions(*previewEnvironment_);
    calculatedFields_->SetEnvironment(previewEnvironment_.get());
    BuildDatabasePage();
    BuildSQLPage();
    BuildCalcFieldsPage();

    TDashboardProject* project = Project();
    if (project) {
        QStringList names;
        for (int i = 0; i < project->Databases()->Count(); ++i)
            names.append(project->Databases()->Items(i)->DatabaseName());
        // Names are sorted case-insensitively; index -1 leaves nothing chosen until FormShow picks
        // the first entry.
        names.sort(Qt::CaseInsensitive);
        eDatabase->addItems(names);
    }
    eDatabase->setCurrentIndex(-1);
    DataModuleDashboard()->Attach(eSQL);
}

TConnectionWizardForm::~TConnectionWizardForm()
{
    FreeTestDataSet();
}

void TConnectionWizardForm::FreeTestDataSet()
{
    // The grid, the environment and the calculated fields let go of the data set before it is
    // destroyed, so none keeps a pointer to freed memory.
    DBGridEh1->SetDataSet(nullptr);
    previewEnvironment_->DataSet = nullptr;
    calculatedFields_->Unbind();
    testDataSet_.reset();
}

void TConnectionWizardForm::CalcPreviewFields()
{
    // The callback given to Calculate clears the field's value; its string argument is not used.
    calculatedFields_->Calculate([](TCalculatedField& Field, const QString&) { Field.Field()->Clear(); });
}

void TConnectionWizardForm::BuildDatabasePage()
{
    tabDatabase = AddPage(QStringLiteral("tabDatabase"));
    Label1 = new QLabel(QStringLiteral("&Database:"));
    eDatabase = new QComboBox;
    eDatabase->setObjectName(QStringLiteral("eDatabase"));
    eDatabase->setEditable(false);
    Label1->setBuddy(eDatabase);
    auto* layout = new QVBoxLayout(tabDatabase);
    layout->addWidget(Label1);
    layout->addWidget(eDatabase);
    layout->addStretch(1);
}

void TConnectionWizardForm::BuildSQLPage()
{
    tabSQL = AddPage(QStringLiteral("tabSQL"));
    eSQL = new TdsCodeEditor(TCodeEditorMode::SQL);
    eSQL->setObjectName(QStringLiteral("eSQL"));
    // An exception from CompletionProposals leaves names empty.
    eSQL->OnCompletion = [this](const QString& before) {
        QStringList names;
        RunGuarded([&] { names = CompletionProposals(before); });
        return names;
    };
    btnTest = PageButton("btnTest", "Te&st");
    DBGridEh1 = new TDBGridEh;
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));

    auto* top = new QWidget;
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->addWidget(eSQL, 1);
    topLayout->addWidget(btnTest, 0, Qt::AlignTop);
    Splitter1 = new QSplitter(Qt::Vertical);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->addWidget(top);
    Splitter1->addWidget(DBGridEh1);
    auto* layout = new QVBoxLayout(tabSQL);
    layout->addWidget(Splitter1);

    connect(btnTest, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnTestClick(); }); });
}

void TConnectionWizardForm::BuildCalcFieldsPage()
{
    tabCalcFields = AddPage(QStringLiteral("tabCalcFields"));
    eCalcFields = new QTreeWidget;
    eCalcFields->setObjectName(QStringLiteral("eCalcFields"));
    eCalcFields->setRootIsDecorated(false);
    eCalcFields->setColumnCount(2);
    eCalcFields->setHeaderLabels({QStringLiteral("Field"), QStringLiteral("Expression")});
    eCalcFields->setColumnWidth(0, 150);
    eCalcFields->setColumnWidth(1, 350);
    eCalcFields->setSelectionBehavior(QAbstractItemView::SelectRows);
    eCalcFields->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The filter turns Delete and Insert on the list into delete and add; see eventFilter.
    eCalcFields->installEventFilter(this);
    btnAddCalc = PageButton("btnAddCalc", "&Add");
    btnEditCalc = PageButton("btnEditCalc", "&Edit");
    btnDeleteCalc = PageButton("btnDeleteCalc", "&Delete");
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(btnAddCalc);
    buttons->addWidget(btnEditCalc);
    buttons->addWidget(btnDeleteCalc);
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(tabCalcFields);
    layout->addWidget(eCalcFields, 1);
    layout->addLayout(buttons);

    connect(btnAddCalc, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnAddCalcClick(); }); });
    connect(btnEditCalc, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnEditCalcClick(); }); });
    connect(eCalcFields, &QTreeWidget::itemDoubleClicked, this, [this] { RunGuarded([this] { btnEditCalcClick(); }); });
    connect(btnDeleteCalc, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnDeleteCalcClick(); }); });
}

TDashboardProject* TConnectionWizardForm::Project() const
{
    TDashboard* dashboard = CurrentDashboard();
    return dashboard ? dashboard->Project() : nullptr;
}

TDashboardDatabase* TConnectionWizardForm::SelectedDatabase() const
{
    TDashboardProject* project = Project();
    // Reported as an exception with the same text the database page shows when nothing is chosen.
    if (!project)
        throw Exception(QStringLiteral("Select database."));
    return project->Databases()->DatabaseByName(eDatabase->currentText());
}

void TConnectionWizardForm::FormShow()
{
    TItemWizardForm::FormShow();
    // Chooses the first database only when none is chosen yet, and selects the first
    // calculated-field row if there is one.
    if (eDatabase->currentIndex() < 0 && eDatabase->count() > 0)
        eDatabase->setCurrentIndex(0);
    FillCalcFields(0);
}

void TConnectionWizardForm::PageChanged(int OldPage, int NewPage, bool Forward)
{
    TItemWizardForm::PageChanged(OldPage, NewPage, Forward);
    switch (NewPage) {
    case qpDatabase: lblInfo->setText(QStringLiteral(" Select connection")); break;
    case qpSQL: lblInfo->setText(QStringLiteral(" Define sql for the result set")); break;
    case qpCalcFields: lblInfo->setText(QStringLiteral(" Define calculated fields")); break;
    default: break;
    }
}

void TConnectionWizardForm::PageChanging(int OldPage, int NewPage, bool)
{
    // Only the step from the database page to the SQL page needs a connection; an unconnected
    // database is connected here under a wait cursor, and a failure's message goes to
    // ShowErrorAndAbort.
    if (OldPage == qpDatabase && NewPage == qpSQL) {
        if (eDatabase->currentIndex() < 0)
            ShowErrorAndAbort(QStringLiteral("Select database."));
        TDashboardDatabase* database = SelectedDatabase();
        if (!database->RequireConnection()->IsConnected()) {
            TWaitCursor wait;
            try {
                database->Connect();
            } catch (const Exception& e) {
                ShowErrorAndAbort(e.message());
            }
        }
    }
    // Leaving the SQL page without an active test data set, or leaving the calculated-field page
    // after an edit, runs the test, in either direction.
    if ((OldPage == qpSQL && !(testDataSet_ && testDataSet_->Active())) || (OldPage == qpCalcFields && previewStale_))
        btnTestClick();
}

void TConnectionWizardForm::Finish()
{
    // An active test data set shows the SQL ran; without one the base Finish is not called and
    // ShowInfo reports it.
    if (testDataSet_ && testDataSet_->Active())
        TItemWizardForm::Finish();
    else
        ShowInfo(QStringLiteral("All parameters are not yet defined."));
}

void TConnectionWizardForm::AfterTest() {}

void TConnectionWizardForm::btnTestClick()
{
    // The previous data set goes first, so a failing test leaves no stale grid behind.
    FreeTestDataSet();
    TWaitCursor wait;
    TDashboardProject* project = Project();
    TDashboardDatabase* database = SelectedDatabase();
    TConnection* connection = database->RequireConnection();
    // Placeholders are checked against the raw text before variables are substituted into it and
    // bound as parameters.
    project->Variables()->CheckVanishedPlaceholders(eSQL->text());
    const QString sql = SubstituteSQLVariables(eSQL->text(), *project->Variables(), connection);
    const TVornalParams params = SQLVariableParams(*connection, sql, *project->Variables());
    testDataSet_ = connection->OpenQuery(sql, params);
    // Cleared as soon as a query opened, before the calculated fields are added.
    previewStale_ = false;
    try {
        if (calculatedFields_->Count() > 0) {
            // AddCalculatedFields receives a factory that opens the same SQL with the same
            // parameters again.
            AddCalculatedFields(*testDataSet_, [&] { return connection->OpenQuery(sql, params); }, *calculatedFields_,
                                previewEnvironment_.get());
            // Each row calculation refreshes the calculated fields through the preview
            // environment.
            testDataSet_->OnCalcFields = [this](TDataSet&) { CalcPreviewFields(); };
        }
        // Set before Open so calculations triggered while opening already see the data set.
        previewEnvironment_->DataSet = testDataSet_.get();
        DBGridEh1->SetDataSet(testDataSet_.get());
        testDataSet_->Open();
        AfterTest();
    } catch (const Exception& e) {
        // The message carries the SQL after variable substitution, not the raw text from the
        // editor.
        ShowErrorAndAbort(QStringLiteral("Error ") + e.message() + QStringLiteral(" executing ") + sql);
    }
}

QStringList TConnectionWizardForm::CompletionProposals(const QString& TextBeforeCaret)
{
    TConnection* connection = SelectedDatabase()->RequireConnection();
    if (!TextBeforeCaret.endsWith(u'.'))
        return connection->GetTableList();
    connection->GetTableList();
    // Walks back from the dot over name characters. Example: before "select * from dbo.orders."
    // start stops after the space, and "dbo.orders" is passed to GetFieldList.
    qsizetype start = TextBeforeCaret.size() - 1;
    while (start > 0 && IsTableNameChar(TextBeforeCaret[start - 1]))
        --start;
    return connection->GetFieldList(TextBeforeCaret.mid(start, TextBeforeCaret.size() - 1 - start));
}

void TConnectionWizardForm::FillCalcFields(int Row)
{
    // Rebuilds every row from calculatedFields_; a Row outside the new range, such as the old last
    // row after a delete, leaves nothing selected.
    eCalcFields->clear();
    for (int i = 0; i < calculatedFields_->Count(); ++i) {
        const TCalculatedField* field = calculatedFields_->Items(i);
        new QTreeWidgetItem(eCalcFields, {field->FieldName(), field->Expression()});
    }
    if (Row >= 0 && Row < eCalcFields->topLevelItemCount())
        eCalcFields->setCurrentItem(eCalcFields->topLevelItem(Row));
}

int TConnectionWizardForm::SelectedCalcField() const
{
    const int row = eCalcFields->currentItem() ? eCalcFields->indexOfTopLevelItem(eCalcFields->currentItem()) : -1;
    // Guards against a list row with no matching field, returning -1 as for no selection.
    return row < calculatedFields_->Count() ? row : -1;
}

bool TConnectionWizardForm::RunCalculatedFieldForm(TCalculatedField* Field, TCalculatedField& Target)
{
    // Field is null when adding; Target is written only when the dialog is accepted, so cancelling
    // an edit of Field in place changes nothing.
    TCalculatedFieldForm dialog(calculatedFields_->Environment(), testDataSet_.get(), this);
    if (Field)
        dialog.Load(*Field);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialog.Store(Target);
    return true;
}

void TConnectionWizardForm::btnAddCalcClick()
{
    // Entered into a temporary so a cancelled dialog adds no field.
    TCalculatedField entered;
    if (!RunCalculatedFieldForm(nullptr, entered))
        return;
    TCalculatedField* field = calculatedFields_->Add();
    field->Assign(&entered);
    // Marks the preview stale so leaving this page reruns the test with the new field.
    previewStale_ = true;
    FillCalcFields(field->Index());
}

void TConnectionWizardForm::btnEditCalcClick()
{
    const int row = SelectedCalcField();
    if (row < 0)
        return;
    TCalculatedField* field = calculatedFields_->Items(row);
    if (!RunCalculatedFieldForm(field, *field))
        return;
    previewStale_ = true;
    FillCalcFields(row);
}

void TConnectionWizardForm::btnDeleteCalcClick()
{
    const int row = SelectedCalcField();
    if (row < 0)
        return;
    if (!AskYesNo(QStringLiteral("Delete %1?").arg(calculatedFields_->Items(row)->FieldName())))
        return;
    calculatedFields_->Delete(row);
    previewStale_ = true;
    // Reselects the same row, now the field after the deleted one, or nothing if the last one was
    // deleted.
    FillCalcFields(row);
}

bool TConnectionWizardForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == eCalcFields && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Delete) {
            RunGuarded([this] { btnDeleteCalcClick(); });
            // Returning true keeps the key from reaching the list itself.
            return true;
        }
        if (key == Qt::Key_Insert) {
            RunGuarded([this] { btnAddCalcClick(); });
            return true;
        }
    }
    return TItemWizardForm::eventFilter(watched, event);
}

} // namespace vornal::desktop
