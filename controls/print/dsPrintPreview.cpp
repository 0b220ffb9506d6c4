/*
 * Owns the preview window and follows the lifetime of its engine. SetPrinter subscribes to the
 * engine's free notification, which clears the pointer and deletes the window; the destructor
 * unsubscribes. ShowPreview builds a fresh window each time and, when modal, runs a local event
 * loop until that window is destroyed. ExportPdf turns the range choice into page numbers and
 * passes them to ExportPagesToPdf.
 */
#include "dsPrintPreview.h"

#include "ActionGuard.h"
#include "Exception.h"
#include "FileDialogs.h"
#include "dsPrintPreviewForm.h"
#include "dsPrinter.h"
#include "dsTranslate.h"

#include <QEventLoop>

namespace vornal {

TdsPrintPreview::TdsPrintPreview(QObject* Owner) : QObject(Owner) {}

TdsPrintPreview::~TdsPrintPreview()
{
    // form_ is a QPointer, so it is already null if the window deleted itself on closing.
    if (form_)
        delete form_.data();
    if (printer_)
        printer_->RemoveFreeNotification(this);
}

void TdsPrintPreview::SetPrinter(TdsPrinter* Engine)
{
    // The same engine again keeps the existing subscription instead of adding a second.
    if (printer_ == Engine)
        return;
    if (printer_)
        printer_->RemoveFreeNotification(this);
    printer_ = Engine;
    if (printer_)
        printer_->FreeNotification(this, [this] {
            printer_ = nullptr;
            // The window shows the engine's pages: it goes with them.
            if (form_)
                delete form_.data();
        });
}

void TdsPrintPreview::SetZoomPercent(int Value)
{
    // Example: 100 is kept, while 10 and 500 are refused and the previous value stays.
    if (Value > 10 && Value < 500)
        zoomPercent_ = Value;
}

desktop::IFileDialogs& TdsPrintPreview::FileDialogsInUse()
{
    if (FileDialogs)
        return *FileDialogs;
    // Created on first use and reused for every later call.
    if (!ownFileDialogs_)
        ownFileDialogs_ = std::make_unique<desktop::TQtFileDialogs>();
    return *ownFileDialogs_;
}

void TdsPrintPreview::Execute()
{
    ShowPreview(true);
}

void TdsPrintPreview::ShowPreview(bool Modal)
{
    if (!printer_)
        throw Exception(TranslateString(QStringLiteral("Printer not assigned")));
    if (form_)
        delete form_.data();
    // If PreparePage throws, the unique_ptr deletes the new window and form_ stays null, because
    // the old window is already gone.
    auto form = std::make_unique<TPrintPreviewForm>(*this);
    form->PreparePage();
    form_ = form.release();
    form_->UpdateNavigation();
    if (!Modal) {
        form_->show();
        return;
    }
    form_->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    // The window deletes itself on close (WA_DeleteOnClose), so its destroyed signal ends this
    // loop and ShowPreview returns.
    connect(form_.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
    form_->show();
    loop.exec();
}

void TdsPrintPreview::ExportPdf(const QString& FileName, const QString& PagesText, int RangeKind)
{
    if (!printer_)
        throw Exception(TranslateString(QStringLiteral("Printer not assigned")));
    const desktop::TWaitCursor wait;
    TdsPrinter& printer = *printer_;
    ExportPagesToPdf(printer, FileName, ChosenPages(printer, PagesText, RangeKind, CurrentPreviewPage));
}

} // namespace vornal
