#pragma once
// The web frame of a four-value comparison item: two columns of two coloured
// rectangles, values 1 and 2 on the left and 3 and 4 on the right, scaled so
// that the larger column fills the frame's height less 10; each rectangle
// shows its field's name, a negative one also its value.
#include "WebDashboardFrame.h"
#include "WebLabels.h"

#include <array>
#include <vector>

namespace vornal::web {

struct Compare4Rectangle {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The rectangles for the four values in a frame of that size, in value order.
// None when neither column totals above 0; a value below 0 is as tall as its size.
std::vector<Compare4Rectangle> Compare4Rectangles(const std::array<double, 4>& Values, int Width, int Height);

class TCompare4Frame : public TWebDashboardFrame {
public:
    TCompare4Frame(IWebFramePanel& panel, QString name);
    void ItemChanged(TDashboardItem* Item) override;

    Region* Area() const { return area_; }
    const std::vector<Label*>& Rectangles() const { return rectangles_; }

private:
    Region* area_;
    std::vector<Label*> rectangles_;
};

} // namespace vornal::web
