/*
 * Turns a comparison item's four values into coloured labels. Compare4Rectangles works out the
 * rectangles from the values and the frame's size alone. On every item change, ItemChanged clears
 * the region and adds one label per rectangle. rectangles_ holds those labels in value order, so
 * label i goes with value, caption and colour i.
 */
#include "WebDashboardCompare4.h"

#include "Compare4Builder.h"
#include "DashboardCompare4.h"
#include "DataSetRows.h"
#include "QueryDataSet.h"

#include <algorithm>
#include <cmath>

namespace vornal::web {

namespace {

// Halves go to the even neighbour.
int Rounded(double value) { return int(std::nearbyint(value)); }

} // namespace

// Example: Width 200, Height 110 and extents 60, 20, 40 and 0 give max 80 and h 100. The left
// column spans x 1 to 99 with bottoms 75 and 100; the right column spans x 100 to 199 with bottoms
// 50 and 50.
std::vector<Compare4Rectangle> Compare4Rectangles(const std::array<double, 4>& Values, int Width, int Height)
{
    const double left = compare4Extent(Values[0]) + compare4Extent(Values[1]);
    const double right = compare4Extent(Values[2]) + compare4Extent(Values[3]);
    const double max = left > right ? left : right;
    // Also true for a NaN total, since every comparison with NaN is false.
    if (!(max > 0))
        return {};
    const double h = Height - 10;
    auto segment = [&](double value) { return std::max(0, Rounded(compare4Extent(value) / max * h)); };
    // half is always less than Width / 2, so the left column ends before the right one starts.
    const int half = (Width - 2) / 2;
    std::vector<Compare4Rectangle> rectangles;
    for (int column = 0; column < 2; ++column) {
        const int x1 = column == 0 ? 1 : Width / 2;
        const int x2 = column == 0 ? half : Width / 2 + half;
        // The first rectangle runs from 1 to its scaled height, the second on from there.
        const int bottom1 = std::max(1, segment(Values[column * 2]));
        const int bottom2 = bottom1 + segment(Values[column * 2 + 1]);
        rectangles.push_back({x1, 1, x2, bottom1});
        rectangles.push_back({x1, bottom1, x2, bottom2});
    }
    return rectangles;
}

TCompare4Frame::TCompare4Frame(IWebFramePanel& panel, QString name) : TWebDashboardFrame(panel, std::move(name))
{
    area_ = add<Region>();
    area_->setBounds(0, 1, 400, 400);
}

void TCompare4Frame::ItemChanged(TDashboardItem* Item)
{
    TWebDashboardFrame::ItemChanged(Item);
    area_->setName(name() + QStringLiteral("Region"));
    area_->setWidth(width());
    area_->setHeight(height());
    // Every rendering starts without rectangles, also one that draws none.
    area_->clear();
    rectangles_.clear();
    auto* item = dynamic_cast<TDashboardCompare4*>(Item);
    // When the item is not a comparison, or OpenRows answers false for its data set, the region
    // stays empty.
    if (!item || !OpenRows(item->DataSet()))
        return;

    const Compare4Description compare = BuildCompare4Description(*item);
    const std::vector<Compare4Rectangle> rectangles = Compare4Rectangles(compare.values, width(), height());
    // The first rectangle of each column takes color1 and the second takes color2.
    const std::array<QColor, 2> colors{compare.color1, compare.color2};
    for (size_t i = 0; i < rectangles.size(); ++i) {
        auto* rectangle = area_->add<Label>(name() + QStringLiteral("Rect%1").arg(i + 1));
        const Compare4Rectangle& r = rectangles[i];
        rectangle->setBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
        rectangle->setColor(colors[i % 2]);
        rectangle->font().color = compare4TextColor(colors[i % 2]);
        // A negative value says itself, since its height is its size.
        const QString value = compare.values[i] < 0 ? compare4ValueText(compare.values[i], 0, compare.format) : QString();
        rectangle->setText(value.isEmpty() ? compare.captions[i] : compare.captions[i] + QStringLiteral(": ") + value);
        rectangles_.push_back(rectangle);
    }
}

} // namespace vornal::web
