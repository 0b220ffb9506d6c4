#pragma once
// The web frame of a grid item: the item's columns over the rows of its data
// set in a paged table, with alternating row colours and an optional
// per-row colour field.
#include "WebDashboardFrame.h"
#include "WebGrid.h"

namespace vornal::web {

class TGridFrame : public TWebDashboardFrame {
public:
    TGridFrame(IWebFramePanel& panel, QString name);

    void ItemChanged(TDashboardItem* Item) override;

    Grid* DataGrid() const { return grid_; }

private:
    Grid* grid_;
};

} // namespace vornal::web
