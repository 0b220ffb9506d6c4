/*
 * Builds the preview's print dialog at fixed pixel positions and, on request, reshapes it into the
 * range dialog of an export. The constructor lays out three groups (printer, range, copies) and
 * wires the buttons. Engine actions from the printer list, the Properties button and the copies
 * label run only after SetPrinter has stored an engine. Once exec returns, callers read the choice
 * through RangeKind and PagesToPrint, or copy it onto the engine with ApplyTo. ShowAsExport hides
 * the printer and copies groups and shows one Export button and the open-document box; Print and
 * both Export buttons accept the dialog.
 */
#include "dsPrintFromPreview.h"

#include "ActionGuard.h"
#include "dsPrintPreviewForm.h"
#include "dsPrinter.h"
#include "dsTranslate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace vornal {

TPrintFromPreview::TPrintFromPreview(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PrintFromPreview"));
    // The size and every child geometry below are absolute pixels, so moving or adding a widget
    // means adjusting the neighbouring coordinates by hand.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(601, 284);
    QFont dialogFont(QStringLiteral("MS Sans Serif"));
    dialogFont.setPixelSize(13);
    setFont(dialogFont);
    // Returns the same widget, so the object name, the member assignment and setGeometry fit in
    // one statement.
    const auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };

    gbPrinter = new QGroupBox(QStringLiteral("Printer"), this);
    gbPrinter->setGeometry(8, 8, 585, 64);
    auto* nameLabel = new QLabel(QStringLiteral("Name:"), gbPrinter);
    nameLabel->setGeometry(12, 28, 44, 20);
    named(cbPrinter = new QComboBox(gbPrinter), "cbPrinter")->setGeometry(60, 26, 400, 24);
    named(btnProperties = new QPushButton(QStringLiteral("Properties..."), gbPrinter), "btnProperties")
        ->setGeometry(472, 25, 100, 26);

    gbRange = new QGroupBox(QStringLiteral("Print range"), this);
    gbRange->setGeometry(8, 80, 376, 150);
    named(rbAll = new QRadioButton(QStringLiteral("All"), gbRange), "rbAll")->setGeometry(12, 22, 200, 20);
    named(rbCurrent = new QRadioButton(QStringLiteral("Current page"), gbRange), "rbCurrent")
        ->setGeometry(12, 46, 200, 20);
    named(rbPages = new QRadioButton(QStringLiteral("Pages"), gbRange), "rbPages")->setGeometry(12, 70, 70, 20);
    named(ePagesToPrint = new QLineEdit(gbRange), "ePagesToPrint")->setGeometry(86, 68, 276, 22);
    auto* rangeHelp = new QLabel(
        QStringLiteral("Enter page numbers and/or page ranges separated by commas (example: 1,5,6,9-11)"), gbRange);
    rangeHelp->setWordWrap(true);
    rangeHelp->setGeometry(12, 96, 352, 44);
    // All starts checked, so RangeKind gives 0 until the user picks another choice.
    rbAll->setChecked(true);

    gbCopies = new QGroupBox(QStringLiteral("Copies"), this);
    gbCopies->setGeometry(392, 80, 201, 150);
    named(lblCopies = new QLabel(QStringLiteral("Number of copies:"), gbCopies), "lblCopies");
    // As wide as its text in the dialog's font, the spin box right after it
    // within the group.
    const int copiesX = std::min(16 + lblCopies->sizeHint().width(), gbCopies->width() - 64);
    // Example: a group 201 wide caps copiesX at 137; a label hint of 110 gives min(126, 137) =
    // 126, so the label is 110 wide and the spin box starts at 126; a hint of 150 gives 137, the
    // label is cut to 121 and the spin box still ends inside the group at 193.
    lblCopies->setGeometry(12, 26, copiesX - 16, 20);
    named(udCopies = new QSpinBox(gbCopies), "udCopies")->setGeometry(copiesX, 24, 56, 24);
    // ApplyTo hands this value to the engine as unsigned, so it is always between 1 and 99 there.
    udCopies->setRange(1, 99);
    udCopies->setValue(1);
    named(cbCollate = new QCheckBox(QStringLiteral("Collate"), gbCopies), "cbCollate")->setGeometry(12, 70, 80, 20);
    named(pbCollate = new TPaintBox(gbCopies), "pbCollate")->setGeometry(100, 60, 90, 60);
    // The picture depends only on cbCollate; its toggled signal (connected below) repaints it.
    pbCollate->OnPaint = [this](QPainter& p) { paintCollate(p); };

    named(btnPrinter = new QPushButton(QStringLiteral("&Print"), this), "btnPrinter")->setGeometry(432, 248, 75, 26);
    named(btnCancel = new QPushButton(QStringLiteral("&Cancel"), this), "btnCancel")->setGeometry(516, 248, 75, 26);
    // Both export buttons share one spot; ShowAsExport shows only the one it needs, and both stay
    // hidden in the print layout.
    named(btnPDF = new QPushButton(QStringLiteral("Ex&port"), this), "btnPDF")->setGeometry(176, 248, 96, 26);
    named(btnJPG = new QPushButton(QStringLiteral("Ex&port"), this), "btnJPG")->setGeometry(176, 248, 96, 26);
    named(cbOpenDoc = new QCheckBox(QStringLiteral("Open document"), this), "cbOpenDoc")->setGeometry(8, 248, 160, 22);
    btnPDF->hide();
    btnJPG->hide();
    cbOpenDoc->hide();
    btnPrinter->setDefault(true);

    // Every confirm button gives the same Accepted result, so callers know print from export only
    // by how they set the dialog up.
    for (QPushButton* confirm : {btnPrinter, btnPDF, btnJPG})
        connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // activated fires only on a user choice, so filling and selecting the list in SetPrinter never
    // changes the engine's printer.
    connect(cbPrinter, &QComboBox::activated, this, [this](int index) {
        guarded([this, index] {
            if (engine_)
                engine_->SetPrinterIndex(index);
        });
    });
    connect(btnProperties, &QPushButton::clicked, this, [this] {
        guarded([this] {
            if (engine_)
                engine_->ShowDocumentProperties();
        });
    });
    // Lets a left click on the copies label reach eventFilter.
    lblCopies->installEventFilter(this);
    connect(cbCollate, &QCheckBox::toggled, pbCollate, qOverload<>(&QWidget::update));
    // Clicking Pages puts the cursor in the page edit straight away.
    connect(rbPages, &QRadioButton::clicked, ePagesToPrint, qOverload<>(&QWidget::setFocus));
    // textEdited comes only from typing, not from setText; clearing the text leaves the current
    // choice as it is.
    connect(ePagesToPrint, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!text.isEmpty())
            rbPages->setChecked(true);
    });
    setWindowTitle(TranslateString(QStringLiteral("Print")));
    TranslateForm(this);
}

void TPrintFromPreview::guarded(const std::function<void()>& action)
{
    desktop::RunGuarded(action);
}

bool TPrintFromPreview::eventFilter(QObject* watched, QEvent* event)
{
    // The label opens the printer's properties too: there is no other
    // printer-properties dialog here.
    if (watched == lblCopies && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        guarded([this] {
            if (engine_)
                engine_->ShowDocumentProperties();
        });
        // Returning true consumes the release, so the label gets no further handling.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TPrintFromPreview::SetPrinter(TdsPrinter* Engine)
{
    engine_ = Engine;
    // Cleared before the null check, so a null engine leaves an empty printer list.
    cbPrinter->clear();
    if (!engine_)
        return;
    cbPrinter->addItems(engine_->Printers());
    // indexOf gives -1 when the current printer name is missing from the list, and index -1 leaves
    // nothing selected.
    cbPrinter->setCurrentIndex(engine_->Printers().indexOf(engine_->PrinterName()));
    setWindowTitle(TranslateString(QStringLiteral("Print")));
    // QSpinBox clamps the value to its 1 to 99 range, so an engine value of 0 shows as 1.
    udCopies->setValue(int(engine_->Copies()));
    cbCollate->setChecked(engine_->Collate);
}

// Meant to be called before exec; nothing here restores the print layout, and the dialog shrinks
// to hold only the range group and one button row at y 166.
void TPrintFromPreview::ShowAsExport(bool Jpg)
{
    setWindowTitle(TranslateString(Jpg ? QStringLiteral("Export to JPG") : QStringLiteral("Export to PDF")));
    gbPrinter->hide();
    gbCopies->hide();
    btnPrinter->hide();
    cbOpenDoc->move(8, 166);
    cbOpenDoc->show();
    QPushButton* confirm = Jpg ? btnJPG : btnPDF;
    confirm->move(176, 166);
    confirm->show();
    // Makes Enter trigger the export rather than the hidden Print button.
    confirm->setDefault(true);
    btnCancel->move(280, 166);
    gbRange->move(8, 8);
    setFixedSize(392, 231);
}

int TPrintFromPreview::RangeKind() const
{
    // The three radios share gbRange and are exclusive, so at most one of these tests is true.
    if (rbPages->isChecked())
        return 2;
    return rbCurrent->isChecked() ? 1 : 0;
}

// Example: with "Current page" chosen and CurrentPage 7 the result is "7", the same text a user
// would type into the edit.
QString TPrintFromPreview::PagesToPrint(int CurrentPage) const
{
    switch (RangeKind()) {
    case 1: return QString::number(CurrentPage);
    case 2: return ePagesToPrint->text();
    default: return QString();
    }
}

void TPrintFromPreview::ApplyTo(TdsPrinter& Engine, int CurrentPage) const
{
    // Only these three settings are written; the printer choice is passed to the engine directly
    // when the combo is activated.
    Engine.SetCopies(unsigned(udCopies->value()));
    Engine.Collate = cbCollate->isChecked();
    Engine.PagesToPrint = PagesToPrint(CurrentPage);
}

// Collated: two stacks 50 px apart, each drawing sheets 3, 2, 1 from back to front, so page 1 lies
// in front, 10 px lower and further left. Uncollated: three pairs 30 px apart, each pair two
// copies of the same page.
void TPrintFromPreview::paintCollate(QPainter& p)
{
    QFont small = p.font();
    small.setPointSize(4);
    p.setFont(small);
    // Each sheet is a 15 by 22 white rectangle with its page number near the top left.
    const auto sheet = [&p](int x, int y, int page) {
        p.setPen(Qt::black);
        p.setBrush(Qt::white);
        p.drawRect(x, y, 15, 22);
        p.drawText(QRect(x + 6, y + 5, 9, 16), Qt::AlignLeft | Qt::AlignTop, QString::number(page));
    };
    if (cbCollate->isChecked()) {
        for (int stack : {0, 50}) {
            sheet(stack + 20, 10, 3);
            sheet(stack + 10, 20, 2);
            sheet(stack + 0, 30, 1);
        }
    } else {
        for (int page = 1; page <= 3; ++page) {
            const int x = (page - 1) * 30;
            sheet(x + 10, 10, page);
            sheet(x + 0, 20, page);
        }
    }
}

} // namespace vornal
