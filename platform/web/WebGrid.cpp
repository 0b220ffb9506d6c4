/*
 * Renders a paged table of text rows. Clicks on the pager post a "page" event whose argument is
 * the zero-based target page. rowsPerPage_ and the row count decide pageCount, and currentPage_ is
 * clamped into that range. Rows can be changed through rows() without a re-clamp, so render clamps
 * again. acceptsEvent checks the posted page, and fireEvent moves to it and then calls the
 * page-change handler.
 */
#include "WebGrid.h"

#include "WebHtml.h"
#include "WebRenderContext.h"

#include <algorithm>

namespace vornal::web {

namespace {

const char* alignName(TextAlign a)
{
    switch (a) {
    case TextAlign::Center: return "center";
    case TextAlign::Right: return "right";
    case TextAlign::Left: break;
    }
    return "left";
}

// At most nine digits, so toInt stays below 1,000,000,000 and cannot overflow int. Signs, spaces
// and an empty argument are refused.
int pageArgument(const QString& arg, bool* ok)
{
    // Only plain decimal digits name a page.
    *ok = !arg.isEmpty() && arg.size() <= 9 && std::all_of(arg.begin(), arg.end(), [](QChar c) {
        return c >= u'0' && c <= u'9';
    });
    return *ok ? arg.toInt() : 0;
}

} // namespace

// The heights the style sheet gives a grid's parts: a row of one line (the
// cells never wrap), the pager and room for a horizontal scroll bar.
constexpr int kRowHeight = 21;
constexpr int kPagerHeight = 30;
constexpr int kScrollBarHeight = 17;

// For a height of 200: (200 - 21 - 30 - 17) / 21 = 132 / 21 = 6 rows. A height too small for even
// the title row and the pager gives a negative number, which is raised to 1.
int Grid::rowsFitting(int height)
{
    return std::max(1, (height - kRowHeight - kPagerHeight - kScrollBarHeight) / kRowHeight);
}

// Negative values become 0, meaning one page. The current page is then re-clamped because the page
// count may have shrunk.
void Grid::setRowsPerPage(int n)
{
    rowsPerPage_ = std::max(0, n);
    setCurrentPage(currentPage_);
}

// 45 rows at 20 per page give (45 + 19) / 20 = 3 pages. No rows, or no paging, still count as one
// page, so page 0 is always valid.
int Grid::pageCount() const
{
    if (rowsPerPage_ <= 0 || rows_.empty())
        return 1;
    return int((rows_.size() + rowsPerPage_ - 1) / rowsPerPage_);
}

// pageCount is at least 1, so the range [0, count - 1] is never empty.
void Grid::setCurrentPage(int page)
{
    currentPage_ = std::clamp(page, 0, pageCount() - 1);
}

void Grid::render(RenderContext& ctx) const
{
    ctx.html += QLatin1String("<div") + commonAttributes(QStringLiteral("vw-grid")) +
                QLatin1String("><table><thead><tr>");
    for (const GridColumn& col : columns_) {
        if (!col.visible)
            continue;
        const QColor bg = col.titleColor.isValid() ? col.titleColor : headerColor_;
        QString style = col.width > 0 ? QStringLiteral("width:%1px;").arg(col.width) : QString();
        style += QStringLiteral("text-align:%1;").arg(alignName(col.titleAlign));
        style += col.titleBold ? QLatin1String("font-weight:bold;") : QLatin1String("font-weight:normal;");
        if (bg.isValid())
            style += QStringLiteral("background-color:%1;").arg(cssColor(bg));
        ctx.html += QStringLiteral("<th style=\"%1\">%2</th>").arg(htmlEscape(style), htmlEscape(col.title));
    }
    ctx.html += QLatin1String("</tr></thead><tbody>");

    // The clamp is repeated here because rows() may have shrunk the row list since currentPage_
    // was last set.
    const int page = std::clamp(currentPage_, 0, pageCount() - 1);
    // With page 2 and 20 rows per page over 45 rows, first is 40 and last is min(45, 60) = 45.
    const size_t first = rowsPerPage_ > 0 ? size_t(page) * rowsPerPage_ : 0;
    const size_t last = rowsPerPage_ > 0 ? std::min(rows_.size(), first + rowsPerPage_) : rows_.size();
    for (size_t r = first; r < last; ++r) {
        const GridRow& row = rows_[r];
        ctx.html += QLatin1String("<tr>");
        for (size_t c = 0; c < columns_.size(); ++c) {
            const GridColumn& col = columns_[c];
            if (!col.visible)
                continue;
            const QColor bg = col.cellColor.isValid() ? col.cellColor : row.color;
            QString style = QStringLiteral("text-align:%1;").arg(alignName(col.align));
            if (bg.isValid())
                style += QStringLiteral("background-color:%1;").arg(cssColor(bg));
            // Rows with fewer cells than there are columns render the missing cells empty. Hidden
            // columns still use up their cell position.
            const QString text = c < size_t(row.cells.size()) ? row.cells.at(int(c)) : QString();
            ctx.html += QStringLiteral("<td style=\"%1\">%2</td>").arg(htmlEscape(style), htmlEscape(text));
        }
        ctx.html += QLatin1String("</tr>");
    }
    ctx.html += QLatin1String("</tbody></table>");
    if (pageCount() > 1)
        renderPager(ctx);
    ctx.html += QLatin1String("</div>");
}

void Grid::renderPager(RenderContext& ctx) const
{
    const int count = pageCount();
    auto button = [&](const QString& caption, int target, bool current) {
        // A button posts only if its target exists, is not the page shown and the grid is enabled.
        // Otherwise it is disabled, as "<" is on the first page.
        const bool active = target >= 0 && target < count && target != currentPage_ && isEnabled();
        QString html = QLatin1String("<button type=\"button\" class=\"vw-page");
        if (current)
            html += QLatin1String(" vw-current");
        html += u'"';
        html += active ? eventAttributes(QStringLiteral("page"), QString::number(target)) : QStringLiteral(" disabled");
        ctx.html += html + u'>' + htmlEscape(caption) + QLatin1String("</button>");
    };
    ctx.html += QLatin1String("<div class=\"vw-pager\">");
    button(QStringLiteral("<<"), 0, false);
    button(QStringLiteral("<"), currentPage_ - 1, false);
    // Page numbers in a window of ten around the current page.
    const int firstShown = std::max(0, std::min(currentPage_ - 4, count - 10));
    const int lastShown = std::min(count, firstShown + 10);
    for (int p = firstShown; p < lastShown; ++p)
        button(QString::number(p + 1), p, p == currentPage_);
    button(QStringLiteral(">"), currentPage_ + 1, false);
    button(QStringLiteral(">>"), count - 1, false);
    ctx.html += QLatin1String("</div>");
}

// The page must be within the current page count, so a post from a page rendered before rows were
// removed is refused.
bool Grid::acceptsEvent(const QString& event, const QString& arg) const
{
    if (event != QLatin1String("page") || !isEnabled())
        return false;
    bool ok = false;
    const int page = pageArgument(arg, &ok);
    return ok && page < pageCount();
}

// The argument is checked again here, so a direct call with a bad page does nothing. The handler
// is copied before the call, as ClickableControl::fireEvent does.
void Grid::fireEvent(const QString& event, const QString& arg)
{
    if (!acceptsEvent(event, arg))
        return;
    bool ok = false;
    setCurrentPage(pageArgument(arg, &ok));
    if (onPageChange_) {
        EventHandler handler = onPageChange_;
        handler();
    }
}

} // namespace vornal::web
