/*
 * Builds the heading row that the driver frames put at the top of their grids.
 */
#include "FrameLayout.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

namespace vornal {

void AddFrameHeading(QGridLayout& grid, const QString& caption)
{
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(caption));
    auto* bevel = new QFrame;
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    row->addWidget(bevel, 1);
    // A column span of -1 stretches the row across every column.
    grid.addLayout(row, 0, 0, 1, -1);
}

} // namespace vornal
