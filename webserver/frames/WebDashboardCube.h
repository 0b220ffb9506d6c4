#pragma once
// The web frame of a cube item: the cube is loaded into a hidden OLAP
// control, exported as an HTML page, and the page's table shown by TIWCube.
#include "OlapControl.h"
#include "WebDashboardFrame.h"

namespace vornal::web {

class TCubeFrame;

// Shows its frame's table lines, joined, scrolling when the table is larger.
class TIWCube : public Control {
public:
    explicit TIWCube(const TCubeFrame& frame) : frame_(frame) {}
    void render(RenderContext& ctx) const override;

private:
    const TCubeFrame& frame_;
};

class TCubeFrame : public TWebDashboardFrame {
public:
    TCubeFrame(IWebFramePanel& panel, QString name);
    void ItemChanged(TDashboardItem* Item) override;

    TIWCube* Cube() const { return cube_; }
    const QStringList& PageLines() const { return pageLines_; }
    const QStringList& TableLines() const { return tableLines_; }

private:
    TIWCube* cube_;
    olap::OlapControl olap_;
    QStringList pageLines_;
    QStringList tableLines_;
};

} // namespace vornal::web
