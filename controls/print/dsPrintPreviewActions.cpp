// The preview window's print and export commands.
#include "dsPrintPreviewForm.h"

#include "ActionGuard.h"
#include "FileDialogs.h"
#include "OpenDocument.h"
#include "dsMsgBox.h"
#include "dsPrintFromPreview.h"
#include "dsPrinter.h"
#include "dsTranslate.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QToolBar>

namespace vornal {

namespace {

// Commands and closing stay off while a job is sent.
class SendingGuard {
public:
    // Sets the flag and disables the toolbar; the destructor undoes both, also when sending
    // throws.
    SendingGuard(bool& sending, QToolBar* bar) : sending_(sending), bar_(bar)
    {
        sending_ = true;
        bar_->setEnabled(false);
    }
    ~SendingGuard()
    {
        sending_ = false;
        bar_->setEnabled(true);
    }
    SendingGuard(const SendingGuard&) = delete;
    SendingGuard& operator=(const SendingGuard&) = delete;

private:
    bool& sending_;
    QToolBar* bar_;
};

} // namespace

void TPrintPreviewForm::tell(TPrintType Type, const QString& FileName)
{
    if (preview_.OnPrint)
        preview_.OnPrint(preview_, Type, FileName);
}

void TPrintPreviewForm::print()
{
    // Needs an engine; the dialog is filled from it and its choices are written back into it.
    TdsPrinter& printer = *preview_.Printer();
    TPrintFromPreview dialog(this);
    dialog.SetPrinter(&printer);
    if (dialog.exec() != QDialog::Accepted)
        return;
    {
        // The guard's scope ends before tell, so the callback runs with the toolbar enabled again.
        const SendingGuard guard(sending_, ToolBar1);
        dialog.ApplyTo(printer, preview_.CurrentPreviewPage);
        printer.SendToPrinter();
    }
    // Passes the page text ApplyTo stored, which is empty when all pages were printed.
    tell(ptPrint, printer.PagesToPrint);
}

void TPrintPreviewForm::exportPdf(bool Mail)
{
    TPrintFromPreview dialog(this);
    dialog.ShowAsExport(false);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString file = preview_.FileDialogsInUse().GetSaveFileName(this, QStringLiteral("Adobe PDF (*.pdf)"),
                                                                     QStringLiteral("pdf"));
    // An empty name means the file chooser was cancelled; nothing is exported.
    if (file.isEmpty())
        return;
    // The edit's text is passed whatever the choice; RangeKind decides whether ChosenPages uses
    // it.
    preview_.ExportPdf(file, dialog.ePagesToPrint->text(), dialog.RangeKind());
    if (dialog.cbOpenDoc->isChecked())
        desktop::OpenDocument(file);
    tell(Mail ? ptPdfMail : ptPdf, file);
}

void TPrintPreviewForm::exportJpg(bool Mail)
{
    TPrintFromPreview dialog(this);
    dialog.ShowAsExport(true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString file =
        preview_.FileDialogsInUse().GetSaveFileName(this, QStringLiteral("JPEG (*.jpg)"), QStringLiteral("jpg"));
    if (file.isEmpty())
        return;
    QStringList files;
    // files stays empty when the user declines the replace question; then no document opens and
    // the callback gets an empty list.
    ExportJpg(file, dialog.ePagesToPrint->text(), files, dialog.RangeKind());
    if (dialog.cbOpenDoc->isChecked() && !files.isEmpty())
        desktop::OpenDocument(files.first());
    // Every name is followed by a newline, e.g. "report.jpg\nreport002.jpg\n".
    QString list;
    for (const QString& name : files)
        list += name + u'\n';
    tell(Mail ? ptJpgMail : ptJpg, list);
}

void TPrintPreviewForm::ExportJpg(const QString& FileName, const QString& PagesText, QStringList& FileList,
                                  int RangeKind)
{
    TdsPrinter& printer = *preview_.Printer();
    const std::vector<int> pages = ChosenPages(printer, PagesText, RangeKind, preview_.CurrentPreviewPage);
    // The file chooser asked about the chosen name; the numbered ones are asked about here, once.
    QStringList existing;
    for (int page : pages) {
        const QString name = JpgPageFileName(FileName, page);
        // Example: for report.jpg with pages 1 and 2, page 1's name equals FileName and is
        // skipped; only report002.jpg is checked.
        if (name != FileName && QFileInfo::exists(name))
            existing << QFileInfo(name).fileName();
    }
    // One yes/no question covers every numbered file; No writes nothing.
    if (!existing.isEmpty() &&
        !AskYesNo(TranslateString(QStringLiteral("These files already exist:")) + u'\n' + existing.join(u'\n') +
                  u'\n' + TranslateString(QStringLiteral("Do you want to replace them?"))))
        return;
    const desktop::TWaitCursor wait;
    FileList << ExportPagesToJpg(printer, FileName, pages);
}

} // namespace vornal
