#pragma once
// The print engine for documents of one orientation, with a printer of word-
// wrapped text lines that continue on new pages.
#include "dsPrinter.h"

#include <QStringList>
#include <functional>

namespace vornal {

class TdsPrinterEx : public TdsPrinter {
public:
    using TdsPrinter::TdsPrinter;

    // Width of a text in pixels.
    using TTextWidth = std::function<int(const QString& Text)>;

    // A line cut to fit MaxWidth pixels: the part that fits and the rest
    // (null when the whole line stays).
    struct TWrappedLine {
        QString Fits;
        QString Rest;
    };

    // Prints the lines from (Left, Top) in units, wrapped to Width units, on
    // new pages past the bottom margin. Lines is not changed. Returns the
    // pixel row just below the last line printed.
    int PrintLines(const QStringList& Lines, int Left, int Top, int Width);

    // Cuts at the last character of code 32 or less (the cutting character is
    // dropped) that keeps the text before it within MaxWidth; a line without
    // such a character stays whole however wide.
    static TWrappedLine WrapLine(const QString& Line, int MaxWidth, const TTextWidth& TextWidth);

protected:
    // From the second page on, a page takes the orientation of the page before.
    TPaperOrientation NewPageOrientation() override;
};

} // namespace vornal
