#pragma once
// The 48 x 48 pictures of the item kinds, drawn here; the index is the
// kind's KindImageIndex.
#include <QList>
#include <QPixmap>

namespace vornal::desktop {

inline constexpr int KindPictureSize = 48;

// Grid, pie, gauge, line, bar, web page, cube, four values, filter, text and
// horizontal bars, in index order.
QList<QPixmap> KindPictures();

} // namespace vornal::desktop
