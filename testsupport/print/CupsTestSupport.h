#pragma once
// The CUPS-PDF queue that scripts/servers.sh starts, and poppler's tools that
// read its PDF files back: a test selects the queue, waits for the PDF of a
// job title and reads the words with their boxes (pdftotext -bbox).
#include "dsPrinter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

#include <vector>

namespace vornal::printtest {

// A tool's standard output; null when it fails.
inline QString runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

struct CupsQueue {
    QString printer;
    QString pdfFolder;
};

// The queue of the environment; empty when there is none. A test that gets
// an empty one skips, or fails when VORNAL_REQUIRE_SERVERS=1 (use through
// ASSERT_NO_FATAL_FAILURE, then GTEST_SKIP on an empty result).
inline CupsQueue queueOfEnvironment()
{
    CupsQueue queue{qEnvironmentVariable("VORNAL_CUPS_PRINTER"), qEnvironmentVariable("VORNAL_CUPS_PDF_DIR")};
    if (queue.printer.isEmpty() || queue.pdfFolder.isEmpty()) {
        if (qEnvironmentVariable("VORNAL_REQUIRE_SERVERS") == u"1")
            ADD_FAILURE() << "VORNAL_REQUIRE_SERVERS=1 but VORNAL_CUPS_PRINTER is not set"
                             " (scripts/servers.sh starts the print queue with the database servers)";
        return {};
    }
    if (!qEnvironmentVariableIsSet("CUPS_SERVER"))
        qputenv("CUPS_SERVER", qgetenv("VORNAL_CUPS_SERVER"));
    return queue;
}

// Selects the printer on the engine; false when it is not installed.
inline bool selectPrinter(TdsPrinter& engine, const QString& printer)
{
    const int index = int(engine.Printers().indexOf(printer));
    if (index < 0)
        return false;
    engine.SetPrinterIndex(index);
    return true;
}

// A job title no other test run uses.
inline QString uniqueJobTitle(const QString& prefix)
{
    static int jobs = 0;
    return QStringLiteral("%1%2x%3").arg(prefix).arg(QCoreApplication::applicationPid()).arg(++jobs);
}

// The PDF the queue wrote for the job title, once complete.
inline QString waitForPdf(const QString& folder, const QString& title)
{
    QElapsedTimer timer;
    timer.start();
    qint64 lastSize = -1;
    while (timer.elapsed() < 90000) {
        const QStringList found = QDir(folder).entryList({title + QStringLiteral("*.pdf")}, QDir::Files);
        if (!found.isEmpty()) {
            const QString path = QDir(folder).filePath(found.first());
            const qint64 size = QFileInfo(path).size();
            if (size > 0 && size == lastSize && !runTool("pdfinfo", {path}).isEmpty())
                return path;
            lastSize = size;
        }
        QThread::msleep(300);
    }
    ADD_FAILURE() << "no PDF for " << title.toStdString() << " in " << folder.toStdString();
    return QString();
}

// A word of a PDF page with its box, in points from the page's top left.
struct PdfWord {
    int page = 0; // from 1
    QString text;
    QRectF box;
};

inline std::vector<PdfWord> pdfWords(const QString& pdf)
{
    std::vector<PdfWord> words;
    const QString html = runTool("pdftotext", {"-bbox", pdf, "-"});
    static const QRegularExpression tag(QStringLiteral(
        "<page |<word xMin=\"([-\\d.]+)\" yMin=\"([-\\d.]+)\" xMax=\"([-\\d.]+)\" yMax=\"([-\\d.]+)\">([^<]*)</word>"));
    int page = 0;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0) == u"<page ") {
            ++page;
            continue;
        }
        QString text = m.captured(5);
        text.replace(QLatin1String("&lt;"), QLatin1String("<")).replace(QLatin1String("&gt;"), QLatin1String(">"));
        text.replace(QLatin1String("&quot;"), QLatin1String("\"")).replace(QLatin1String("&amp;"), QLatin1String("&"));
        words.push_back({page, text,
                         QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    return words;
}

// A word of a landscape page that the queue turned onto portrait paper (its
// lines run up the paper), in the landscape page's own coordinates.
inline PdfWord turnedBack(const PdfWord& word, double paperHeight)
{
    return {word.page, word.text,
            QRectF(QPointF(paperHeight - word.box.bottom(), word.box.left()),
                   QPointF(paperHeight - word.box.top(), word.box.right()))};
}

} // namespace vornal::printtest
