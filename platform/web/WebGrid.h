#pragma once
// A table of text rows with a pager: page numbers and first/previous/next/last.
#include "WebControl.h"

#include <QStringList>
#include <vector>

namespace vornal::web {

struct GridColumn {
    QString title;
    int width = 64; // 0 or less: as wide as the column's texts
    TextAlign align = TextAlign::Left;
    TextAlign titleAlign = TextAlign::Center;
    bool visible = true;
    bool titleBold = true;
    QColor titleColor; // invalid: the grid's header colour
    QColor cellColor;  // invalid: the row's colour
};

struct GridRow {
    QStringList cells; // one per column, in column order
    QColor color;      // background of cells whose column has no colour
};

class Grid : public Control {
public:
    using Control::Control;

    std::vector<GridColumn>& columns() { return columns_; }
    const std::vector<GridColumn>& columns() const { return columns_; }
    std::vector<GridRow>& rows() { return rows_; }
    const std::vector<GridRow>& rows() const { return rows_; }

    QColor headerColor() const { return headerColor_; }
    void setHeaderColor(QColor c) { headerColor_ = c; }
    int rowsPerPage() const { return rowsPerPage_; } // 0: every row on one page
    void setRowsPerPage(int n);
    // How many rows of one line a grid of that height shows below its titles
    // with the pager and a horizontal scroll bar still inside (at least 1).
    static int rowsFitting(int height);
    int pageCount() const;
    int currentPage() const { return currentPage_; }
    void setCurrentPage(int page);
    // Called after the user moved to another page.
    void setOnPageChange(EventHandler h) { onPageChange_ = std::move(h); }

    void render(RenderContext& ctx) const override;
    bool acceptsEvent(const QString& event, const QString& arg) const override;
    void fireEvent(const QString& event, const QString& arg) override;

private:
    void renderPager(RenderContext& ctx) const;

    std::vector<GridColumn> columns_;
    std::vector<GridRow> rows_;
    QColor headerColor_{192, 192, 192};
    int rowsPerPage_ = 0;
    int currentPage_ = 0;
    EventHandler onPageChange_;
};

} // namespace vornal::web
