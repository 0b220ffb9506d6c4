/*
 * A three-page text import wizard: page 1 chooses between delimited and fixed width, a header and
 * an encoding, page 2 sets the delimiter or the column breaks, and page 3 sets each column's name,
 * data type and size. One preview widget with its two scroll bars is moved onto whichever page is
 * shown, and page changes switch its mode from preview to delimited or breaks, and then to
 * delimited or fixed columns. The page-3 edits write into Preview->Rules.Columns at the active
 * column, and showing_ stops those writes while ShowColumn fills the edits. The advanced dialog
 * edits the number, date, time and boolean formats held by the form.
 */
#include "FTxtWizard.h"

#include "AdvancedSettingsPages.h"
#include "CodePage.h"
#include "EventGuard.h"
#include "Exception.h"
#include "FTxtWizardAdvanced.h"
#include "FormatSettings.h"
#include "dsMsgBox.h"
#include "dsTxtWizard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace vornal {

namespace {

// Upper bound accepted by eSize; anything outside 1..65535 is reverted.
constexpr int kMaxColumnSize = 65535;

QRadioButton* WizardRadio(const char* name, const char* caption)
{
    auto* button = new QRadioButton(QString::fromLatin1(caption));
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// A choice with its explanation beside it.
void AddExplained(QGridLayout& grid, int row, QWidget* choice, const char* explanation)
{
    grid.addWidget(choice, row, 0);
    grid.addWidget(new QLabel(QString::fromLatin1(explanation)), row, 1);
}

} // namespace

TTxtImportWizardForm::TTxtImportWizardForm(QWidget* parent)
    : TWizardForm(parent),
      Formats{FormatSettings::defaults().thousandSeparator,
              FormatSettings::defaults().decimalSeparator,
              QStringLiteral("dd.mm.yyyy"),
              {},
              QStringLiteral("hh:nn:ss"),
              {},
              QStringLiteral("T"),
              QStringLiteral("F")}
{
    setWindowTitle(QStringLiteral("Text import wizard"));
    resize(609, 396 + 80);
    // The default shows the dialog modally and reports acceptance; btnAdvancedClick goes only
    // through ShowAdvanced, so the answer can be replaced without calling exec.
    ShowAdvanced = [](TTxtImportWizardAdvancedForm& form) { return form.exec() == QDialog::Accepted; };

    // Page 1: the kind of file.
    rbDelimited = WizardRadio("rbDelimited", "&Delimited");
    rbFixed = WizardRadio("rbFixed", "Fi&xed width");
    cbHeader = new QCheckBox(QStringLiteral("Has &header"));
    cbHeader->setObjectName(QStringLiteral("cbHeader"));
    cbEncoding = new QComboBox;
    cbEncoding->setObjectName(QStringLiteral("cbEncoding"));
    // The process code page comes first; the case-insensitive findText skips a name already
    // listed, e.g. when the process code page is itself UTF-8.
    for (const QString& name : {ProcessCodePage(), QStringLiteral("UTF-8"), QStringLiteral("UTF-16LE"),
                                QStringLiteral("UTF-16BE")})
        if (cbEncoding->findText(name, Qt::MatchFixedString) < 0)
            cbEncoding->addItem(name);
    auto* first = new QVBoxLayout(tabStartPage);
    auto* kinds = new QGridLayout;
    AddExplained(*kinds, 0, rbDelimited, "- Characters such as commas or tabs separate each field.");
    AddExplained(*kinds, 1, rbFixed, "- Fields are aligned in columns with spaces between each field.");
    AddExplained(*kinds, 2, cbHeader, "- Header (Field names) is included in the file");
    kinds->setColumnStretch(1, 1);
    first->addLayout(kinds);
    auto* encoding = new QHBoxLayout;
    auto* encodingLabel = new QLabel(QStringLiteral("&Encoding"));
    encodingLabel->setBuddy(cbEncoding);
    encoding->addWidget(encodingLabel);
    encoding->addWidget(cbEncoding);
    encoding->addStretch(1);
    first->addLayout(encoding);

    // Page 2: the delimiter, or the breaks of a fixed-width file.
    TabSheet2 = AddPage(QStringLiteral("TabSheet2"));
    pDelimited = new QWidget;
    pDelimited->setObjectName(QStringLiteral("pDelimited"));
    rbTab = WizardRadio("rbTab", "&Tab");
    rbTab->setChecked(true);
    rbSemicolon = WizardRadio("rbSemicolon", "&Semicolon");
    rbComma = WizardRadio("rbComma", "Co&mma");
    rbOther = WizardRadio("rbOther", "&Other");
    eDelimiter = new QLineEdit;
    eDelimiter->setObjectName(QStringLiteral("eDelimiter"));
    eDelimiter->setMaxLength(1);
    eDelimiter->setFixedWidth(30);
    // Enabled only while Other is checked, which rbOtherClick keeps in step.
    eDelimiter->setEnabled(false);
    auto* delimiters = new QHBoxLayout(pDelimited);
    delimiters->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w : std::initializer_list<QWidget*>{rbTab, rbSemicolon, rbComma, rbOther, eDelimiter})
        delimiters->addWidget(w);
    delimiters->addStretch(1);
    pFixed = new QWidget;
    pFixed->setObjectName(QStringLiteral("pFixed"));
    auto* fixedTexts = new QVBoxLayout(pFixed);
    fixedTexts->setContentsMargins(0, 0, 0, 0);
    for (const char* text : {"Lines with arrows signify a column break.",
                             "To CREATE a break line, click at the desired position.",
                             "To DELETE a break line, click on the line."})
        fixedTexts->addWidget(new QLabel(QString::fromLatin1(text)));
    auto* second = new QVBoxLayout(TabSheet2);
    second->addWidget(pDelimited);
    second->addWidget(pFixed);
    // Page 2 shows either the delimiter row or the break texts, chosen when it is entered from
    // page 1.
    pFixed->hide();

    // Page 3: each column.
    TabSheet3 = AddPage(QStringLiteral("TabSheet3"));
    eFieldName = new QLineEdit;
    eFieldName->setObjectName(QStringLiteral("eFieldName"));
    eDataType = new QComboBox;
    eDataType->setObjectName(QStringLiteral("eDataType"));
    eDataType->addItems({QStringLiteral("Text"), QStringLiteral("Integer"), QStringLiteral("Float"),
                         QStringLiteral("Currency"), QStringLiteral("Boolean"), QStringLiteral("Date"),
                         QStringLiteral("Time")});
    eSize = new QLineEdit;
    eSize->setObjectName(QStringLiteral("eSize"));
    lblSize = new QLabel(QStringLiteral("Si&ze"));
    lblSize->setBuddy(eSize);
    lblSize->setObjectName(QStringLiteral("lblSize"));
    btnAdvanced = PageButton("btnAdvanced", "&Advanced settings");
    auto* third = new QVBoxLayout(TabSheet3);
    third->addWidget(new QLabel(QStringLiteral("This screen lets you select each column and set the data format.")));
    auto* editors = new QGridLayout;
    auto* nameLabel = new QLabel(QStringLiteral("Na&me"));
    nameLabel->setBuddy(eFieldName);
    auto* typeLabel = new QLabel(QStringLiteral("Data &type"));
    typeLabel->setBuddy(eDataType);
    editors->addWidget(nameLabel, 0, 0);
    editors->addWidget(typeLabel, 0, 1);
    editors->addWidget(lblSize, 0, 2);
    editors->addWidget(eFieldName, 1, 0);
    editors->addWidget(eDataType, 1, 1);
    editors->addWidget(eSize, 1, 2);
    editors->addWidget(btnAdvanced, 1, 3);
    editors->setColumnStretch(4, 1);
    third->addLayout(editors);

    // The preview with its bars, moved to the page being shown.
    previewBox_ = new QWidget;
    Preview = new TTxtWizard;
    Preview->setObjectName(QStringLiteral("Preview"));
    Preview->setMinimumSize(567, 119);
    FHorzBar = new QScrollBar(Qt::Horizontal);
    FHorzBar->setObjectName(QStringLiteral("FHorzBar"));
    FVertBar = new QScrollBar(Qt::Vertical);
    FVertBar->setObjectName(QStringLiteral("FVertBar"));
    Preview->HorzBar = FHorzBar;
    Preview->VertBar = FVertBar;
    auto* box = new QGridLayout(previewBox_);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(Preview, 0, 0);
    box->addWidget(FVertBar, 0, 1);
    box->addWidget(FHorzBar, 1, 0);
    // The preview starts on page 1; PageChanged moves it on each later page change.
    MoveControls(1);

    // Picking a column in the preview fills the page-3 edits.
    Preview->OnActiveColumnChange = [this] { ShowColumn(); };
    // Builds a slot that calls the given member inside RunGuarded; every handler below goes
    // through it except the scroll-bar slots.
    const auto guarded = [this](void (TTxtImportWizardForm::*handler)()) {
        return [this, handler] { RunGuarded([&] { (this->*handler)(); }); };
    };
    // All four radios share rbOtherClick, which reads whichever one is checked.
    for (QRadioButton* button : {rbTab, rbSemicolon, rbComma, rbOther})
        connect(button, &QRadioButton::clicked, this, guarded(&TTxtImportWizardForm::rbOtherClick));
    connect(cbEncoding, &QComboBox::activated, this, guarded(&TTxtImportWizardForm::cbEncodingChange));
    // Typing a delimiter re-splits the preview at once.
    connect(eDelimiter, &QLineEdit::textChanged, this, guarded(&TTxtImportWizardForm::rbOtherClick));
    connect(FHorzBar, &QScrollBar::valueChanged, this, [this](int value) { Preview->SetHorzOffset(value); });
    connect(FVertBar, &QScrollBar::valueChanged, this, [this](int value) { Preview->SetVertOffset(value); });
    connect(eFieldName, &QLineEdit::textChanged, this, guarded(&TTxtImportWizardForm::eFieldNameChange));
    connect(eDataType, &QComboBox::currentIndexChanged, this, guarded(&TTxtImportWizardForm::eDataTypeChange));
    connect(eSize, &QLineEdit::textChanged, this, guarded(&TTxtImportWizardForm::eSizeChange));
    connect(btnAdvanced, &QPushButton::clicked, this, guarded(&TTxtImportWizardForm::btnAdvancedClick));
}

TTxtImportWizardForm::~TTxtImportWizardForm() = default;

bool TTxtImportWizardForm::GetCsvFormat() const
{
    return Preview->CsvFormat();
}

void TTxtImportWizardForm::MoveControls(int PageNo)
{
    // Pages are numbered from 1 and Pages1 from 0. The cast relies on each page built here having
    // a box layout, and stretch 1 gives the preview the rest of the page's height; the parent
    // check avoids adding it twice.
    QWidget* page = Pages1->widget(PageNo - 1);
    if (page && previewBox_->parentWidget() != page) {
        static_cast<QBoxLayout*>(page->layout())->addWidget(previewBox_, 1);
        previewBox_->show(); // now, not later, so that it takes its place in the tab order
    }
}

void TTxtImportWizardForm::LoadPreview(const QString& encoding)
{
    try {
        Preview->LoadFromFile(FileName, encoding);
    } catch (const Exception& e) {
        Preview->Rules.LoadText(QString());
        ShowError(e.message());
    }
    // The encoding actually used is added to the list if it is missing and then selected; an empty
    // value leaves the combo box as it was.
    const QString used = Preview->Rules.Encoding;
    if (!used.isEmpty()) {
        if (cbEncoding->findText(used, Qt::MatchFixedString) < 0)
            cbEncoding->addItem(used);
        cbEncoding->setCurrentIndex(cbEncoding->findText(used, Qt::MatchFixedString));
    }
    Preview->SetMode(twmPreview);
    Preview->UpdateScrollBars(true, true);
    // A result of 2 picks Delimited; any other result picks Fixed width.
    if (Preview->DetectFormat() == 2)
        rbDelimited->setChecked(true);
    else
        rbFixed->setChecked(true);
}

void TTxtImportWizardForm::cbEncodingChange()
{
    LoadPreview(cbEncoding->currentText());
}

void TTxtImportWizardForm::InitWizard()
{
    TWizardForm::InitWizard();
    // An empty encoding is passed on the first load, and the one used is then read back from
    // Rules.Encoding.
    LoadPreview(QString());
    cbHeader->setChecked(Preview->Rules.HasHeader());
}

void TTxtImportWizardForm::PageChanging(int OldPage, int NewPage, bool Forward)
{
    // Only the forward move from page 2 to 3 is checked; it throws when page 2 produced no
    // columns. Breaks mode needs PreviewWidth > 0, delimited mode needs at least one column, and
    // any other mode, such as preview after an empty Other delimiter, counts as having none.
    if (!Forward || OldPage != 2 || NewPage != 3)
        return;
    const TTxtWizardMode mode = Preview->Mode();
    const bool columns = mode == twmBreaks ? Preview->Rules.PreviewWidth > 0
                                           : mode == twmDelimited && !Preview->Rules.Columns.isEmpty();
    if (!columns)
        throw Exception(mode == twmBreaks ? QStringLiteral("The file has no text to divide into columns.")
                                          : QStringLiteral("Choose a delimiter that divides the lines into columns."));
}

void TTxtImportWizardForm::PageChanged(int OldPage, int NewPage, bool)
{
    MoveControls(NewPage);
    if (NewPage == 1) {
        lblInfo->setText(QStringLiteral(" Choose the file type that best describes your data"));
        Preview->DetectFormat();
        Preview->SetMode(twmPreview);
    } else if (NewPage == 2) {
        Preview->SetHasHeader(cbHeader->isChecked());
        // Only entry from page 1 starts over; a return from page 3 just switches the column mode
        // back to its editing mode and keeps the columns.
        if (OldPage == 1) {
            // A new start: columns of an earlier visit are dropped.
            Preview->Rules.Columns.clear();
            pDelimited->setVisible(rbDelimited->isChecked());
            pFixed->setVisible(!rbDelimited->isChecked());
            if (rbDelimited->isChecked()) {
                lblInfo->setText(QStringLiteral(" Set delimiter"));
                const QChar detected = Preview->Rules.Delimiter;
                // The detected delimiter picks its radio; a null one leaves the radios as they
                // were.
                if (detected == u'\t')
                    rbTab->setChecked(true);
                else if (detected == u',')
                    rbComma->setChecked(true);
                else if (detected == u';')
                    rbSemicolon->setChecked(true);
                else if (!detected.isNull()) {
                    rbOther->setChecked(true);
                    // Blocking stops textChanged from running rbOtherClick before ResetBreaks; it
                    // runs once, explicitly, just after.
                    const QSignalBlocker quiet(eDelimiter);
                    eDelimiter->setText(detected);
                }
                Preview->ResetBreaks();
                rbOtherClick();
            } else {
                lblInfo->setText(QStringLiteral(" Set field widths"));
                Preview->SetMode(twmBreaks);
                Preview->ResetBreaks();
                Preview->GuessBreaks();
            }
        } else if (Preview->Mode() == twmFixedColumns) {
            Preview->SetMode(twmBreaks);
        } else if (Preview->Mode() == twmDelimitedColumns) {
            Preview->SetMode(twmDelimited);
        }
    } else if (NewPage == 3) {
        lblInfo->setText(QStringLiteral(" Select each column and set name and data format"));
        // Breaks become columns only when page 3 is entered; delimited columns already exist from
        // ColumnsFromDelimiter.
        if (Preview->Mode() == twmBreaks) {
            Preview->ColumnsFromBreaks();
            Preview->SetMode(twmFixedColumns);
        } else if (Preview->Mode() == twmDelimited) {
            Preview->SetMode(twmDelimitedColumns);
        }
        ShowColumn();
    }
    Preview->UpdateScrollBars(true, true);
}

void TTxtImportWizardForm::rbOtherClick()
{
    // CSV handling is cleared first and turned on again only for Comma.
    Preview->SetCsvFormat(false);
    eDelimiter->setEnabled(rbOther->isChecked());
    QChar delimiter;
    if (rbTab->isChecked()) {
        delimiter = u'\t';
    } else if (rbSemicolon->isChecked()) {
        delimiter = u';';
    } else if (rbComma->isChecked()) {
        delimiter = u',';
        Preview->SetCsvFormat(true);
    } else if (rbOther->isChecked()) {
        // An empty Other edit gives a null delimiter, so the preview falls back to preview mode
        // and the move to page 3 is then refused.
        delimiter = SeparatorOfText(eDelimiter->text());
        eDelimiter->setFocus();
    }
    if (delimiter.isNull()) {
        Preview->SetMode(twmPreview);
        return;
    }
    Preview->Rules.Delimiter = delimiter;
    Preview->SetMode(twmDelimited);
    Preview->ColumnsFromDelimiter();
    Preview->UpdateScrollBars(true, false);
}

void TTxtImportWizardForm::ShowColumn()
{
    const int index = Preview->ActiveColumn();
    // No active column, or an index past the end, leaves the edits as they are.
    if (index < 0 || index >= Preview->Rules.Columns.size())
        return;
    const TTxtColumn& column = Preview->Rules.Columns[index];
    // The flag keeps the change handlers fired by these setters from writing back into the column.
    showing_ = true;
    eFieldName->setText(column.Name);
    eDataType->setCurrentIndex(column.DataType);
    eSize->setText(QString::number(column.Width));
    showing_ = false;
    // Runs after the flag is cleared; it only shows or hides the size controls.
    UpdateSizeVisibility();
}

void TTxtImportWizardForm::UpdateSizeVisibility()
{
    // Size applies only to Text, the first entry of eDataType.
    const bool text = eDataType->currentIndex() == 0;
    eSize->setVisible(text);
    lblSize->setVisible(text);
}

void TTxtImportWizardForm::eFieldNameChange()
{
    if (showing_)
        return;
    Preview->Rules.RenameColumn(Preview->ActiveColumn(), eFieldName->text());
    Preview->update();
}

void TTxtImportWizardForm::eDataTypeChange()
{
    // Visibility follows the type even while ShowColumn is filling the edits.
    UpdateSizeVisibility();
    const int index = Preview->ActiveColumn();
    if (showing_ || index < 0 || index >= Preview->Rules.Columns.size())
        return;
    // currentIndex is -1 when nothing is selected; it is clamped to 0 before being narrowed to
    // quint8.
    Preview->Rules.Columns[index].DataType = quint8(std::max(eDataType->currentIndex(), 0));
}

void TTxtImportWizardForm::eSizeChange()
{
    const int index = Preview->ActiveColumn();
    if (showing_ || index < 0 || index >= Preview->Rules.Columns.size())
        return;
    TTxtColumn& column = Preview->Rules.Columns[index];
    bool ok = false;
    const int size = eSize->text().toInt(&ok);
    // Text such as "abc", "0" or "70000" puts the stored width back, and the flag keeps that
    // rewrite from running this handler again.
    if (!ok || size < 1 || size > kMaxColumnSize) {
        showing_ = true;
        eSize->setText(QString::number(column.Width));
        showing_ = false;
        return;
    }
    column.Width = size;
    // A new width changes the column layout, so the breaks and scroll ranges are rebuilt.
    Preview->ResetBreaks();
    Preview->UpdateScrollBars(true, true);
}

void TTxtImportWizardForm::btnAdvancedClick()
{
    TTxtImportWizardAdvancedForm form(this);
    form.eFloatFormat->setText(FloatFormat);
    ShowTextFormats(form, Formats);
    form.eCsvFormat->setChecked(Preview->CsvFormat());
    form.eTrimStr->setChecked(TrimStrings);
    if (!ShowAdvanced(form))
        return;
    FloatFormat = form.eFloatFormat->text();
    ReadTextFormats(form, Formats);
    TrimStrings = form.eTrimStr->isChecked();
    Preview->SetCsvFormat(form.eCsvFormat->isChecked());
    // The CSV flag may have changed how lines split, so delimited columns are rebuilt, and on page
    // 3 the edits are refilled for the active column.
    if (Preview->Mode() == twmDelimited || Preview->Mode() == twmDelimitedColumns) {
        Preview->ColumnsFromDelimiter();
        if (Preview->Mode() == twmDelimitedColumns)
            ShowColumn();
    }
    Preview->update();
}

} // namespace vornal
