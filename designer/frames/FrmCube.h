#pragma once
// The desktop frame of a cube item: the pivot widget filling the frame,
// without a border, loaded as the item says (the OLAP tool, the saved view,
// the cube file).
#include "FrmDashboard.h"
#include "OlapPivot.h"

namespace vornal::desktop {

class TCubeFrame : public TDashboardFrame {
    Q_OBJECT
public:
    explicit TCubeFrame(QWidget* parent = nullptr);

    void ItemChanged(TDashboardItem* Item) override;
    // The pivot's own print.
    void Print() override;
    // The view's exported page, drawn at the rectangle's width, top-aligned.
    void PrintTo(QPainter& Canvas, const QRect& Rect) override;

    TOlapPivot* Cube1 = nullptr;
};

} // namespace vornal::desktop
