/*
 * Wraps text lines to a width and prints them down the page, starting a new page past the bottom
 * margin. WrapLine cuts one line, and PrintLines puts the cut-off rest back into its own list as
 * the next line. NewPageOrientation makes each added page follow the last page's orientation.
 */
#include "dsPrinterUtils.h"

#include <QFontMetrics>

namespace vornal {

TdsPrinterEx::TWrappedLine TdsPrinterEx::WrapLine(const QString& Line, int MaxWidth, const TTextWidth& TextWidth)
{
    // The character at the cut is dropped from both parts.
    const auto cutAt = [&Line](qsizetype at) { return TWrappedLine{Line.left(at), Line.mid(at + 1)}; };
    qsizetype lastBreak = -1;
    for (qsizetype i = 0; i + 1 < Line.size(); ++i) {
        if (Line[i].unicode() > 32)
            continue;
        // The first break whose prefix is too wide cuts at the break before it, or at itself if
        // there is none. Example: "aa bb cc" with "aa bb" too wide cuts at index 2, giving "aa"
        // and "bb cc".
        if (TextWidth(Line.left(i)) > MaxWidth)
            return cutAt(lastBreak >= 0 ? lastBreak : i);
        lastBreak = i;
    }
    // No prefix was too wide, but the whole line still can be, so it is cut at the last break.
    if (lastBreak >= 0 && TextWidth(Line) > MaxWidth)
        return cutAt(lastBreak);
    return TWrappedLine{Line, QString()};
}

int TdsPrinterEx::PrintLines(const QStringList& Lines, int Left, int Top, int Width)
{
    // The caller's list may belong to a saved item: wrap a copy.
    QStringList lines = Lines;
    int result = UnitsToPixelsY(Top);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        TdsMetafileCanvas& canvas = GetCanvas();
        const QFontMetrics metrics(canvas.font(), canvas.device());
        const int sampleHeight = metrics.height(); // the full height, accents and descenders included
        const int x = UnitsToPixelsX(Left);
        const int y = UnitsToPixelsY(Top);
        const int right = x + UnitsToPixelsX(Width);
        result = y + metrics.height();
        const TWrappedLine wrapped = WrapLine(lines[i], right - x,
                                              [&metrics](const QString& text) { return metrics.horizontalAdvance(text); });
        if (!wrapped.Rest.isNull())
            lines.insert(i + 1, wrapped.Rest);
        canvas.TextOut(x, y, wrapped.Fits);
        Top += PixelsToUnitsY(result - y);
        const TdsPageSettings& settings = PageSettings();
        // The next line must fit above the bottom margin.
        if (settings.GetPageHeight() - settings.Margins().Bottom() - PixelsToUnitsY(sampleHeight) < Top) {
            NewPage();
            Top = settings.Margins().Top();
        }
    }
    return result;
}

TPaperOrientation TdsPrinterEx::NewPageOrientation()
{
    if (PageCount() > 0)
        return Pages()[PageCount() - 1].Orientation;
    return TdsPrinter::NewPageOrientation();
}

} // namespace vornal
