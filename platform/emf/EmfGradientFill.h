#pragma once
// A fill with a linear or radial gradient, which GDI records cannot express:
// written as a comment record of our own that our player paints as the same
// gradient (so a PDF keeps it as a shading rather than a page-sized bitmap);
// other players skip comments.
#include <QBrush>
#include <QByteArray>
#include <QPainterPath>
#include <optional>

namespace vornal::emf {

class EmfRecord;

struct GradientFill {
    QPainterPath path; // in the metafile's coordinates, with its fill rule
    QBrush brush;      // the gradient, its transform into those coordinates
};

// Whether a brush is a gradient the comment record can carry.
bool IsRecordableGradient(const QBrush& brush);

// The comment record of a fill; the brush's transform takes its gradient into
// the path's coordinates.
QByteArray GradientFillRecord(const GradientFill& fill);

// The fill a comment record carries; nothing for other comments. Raises
// EInvalidMetafile for a fill record that does not hold together.
std::optional<GradientFill> ReadGradientFill(const EmfRecord& comment);

} // namespace vornal::emf
