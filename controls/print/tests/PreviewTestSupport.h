#pragma once
// The print preview on the fake printer of the engine tests, at 96 pixels
// per inch in a window of fixed place, and a helper that answers the modal
// dialog the preview opens next.
#include "PrintTestSupport.h"
#include "ScriptedDesktop.h"
#include "WidgetTestSupport.h"
#include "dsMsgBox.h"
#include "dsPrintFromPreview.h"
#include "dsPrintPreview.h"
#include "dsPrintPreviewForm.h"

#include <QCoreApplication>
#include <QTimer>
#include <functional>

namespace vornal::printtest {

// Calls Answer with the next modal dialog of type Dialog once it is shown.
template <class Dialog>
void answerNextDialog(std::function<void(Dialog&)> answer)
{
    auto tries = std::make_shared<int>(0);
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [answer, tries, poll] {
        if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
            answer(*dialog);
            return;
        }
        if (++*tries < 200)
            QTimer::singleShot(5, *poll);
    };
    QTimer::singleShot(0, *poll);
}

// Deletes windows closed with WA_DeleteOnClose.
inline void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

struct PreviewFixture {
    explicit PreviewFixture(int pages = 3, bool printers = true)
        : engine(printers ? withPrinters() : withoutPrinters(QSize(96, 96)))
    {
        engine.printer->Title = QStringLiteral("Quarterly report");
        if (pages > 0)
            recordPages(*engine.printer, pages);
        preview.SetPrinter(engine.printer.get());
        preview.ScreenPixelsPerInch = 96;
        preview.ShowMaximized = false;
        preview.MainWindowGeometry = [] { return QRect(20, 20, 808, 601); };
        preview.FileDialogs = &dialogs;
        HeadlessMessageBoxes().clear();
    }
    ~PreviewFixture()
    {
        delete preview.Form();
        flushDeletes();
    }

    TPrintPreviewForm& show()
    {
        preview.ShowPreview(false);
        QCoreApplication::processEvents();
        return *preview.Form();
    }

    Engine engine;
    test::TScriptedFileDialogs dialogs;
    TdsPrintPreview preview;
};

inline QStringList errorsShown()
{
    QStringList errors;
    for (const auto& call : HeadlessMessageBoxes().calls())
        if (call.icon == miError)
            errors << call.message;
    return errors;
}

} // namespace vornal::printtest
