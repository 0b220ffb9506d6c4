#pragma once
// A widget that shows a picture description (chart, gauge, comparison): it
// paints the description with its painter at the widget's own size, and into
// any rectangle of a printed page or an image. Painting never raises.
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <functional>

namespace vornal::desktop {

template <class TPicture>
class TPaintedView : public QWidget {
public:
    using TPaint = std::function<void(QPainter&, const QRect&, const TPicture&)>;

    TPaintedView(TPaint Paint, QWidget* parent) : QWidget(parent), paint_(std::move(Paint))
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    const TPicture& Picture() const { return picture_; }
    void SetPicture(TPicture Picture)
    {
        picture_ = std::move(Picture);
        update();
    }

    // Draws the picture into Rect; nothing into an empty one.
    void Draw(QPainter& Canvas, const QRect& Rect) const
    {
        if (Rect.width() > 0 && Rect.height() > 0)
            paint_(Canvas, Rect, picture_);
    }

    // The picture as the view shows it, in an image of up to four times the
    // view's size, scaled into Rect: with the view's proportions and centred,
    // or stretched to fill it.
    void DrawScaled(QPainter& Canvas, const QRect& Rect, Qt::AspectRatioMode Mode) const
    {
        if (width() <= 0 || height() <= 0 || Rect.width() <= 0 || Rect.height() <= 0)
            return;
        const QSize fitted = size().scaled(Rect.size(), Mode);
        const QRect target(Rect.topLeft() + QPoint((Rect.width() - fitted.width()) / 2, (Rect.height() - fitted.height()) / 2),
                           fitted);
        const double fit = std::max(double(fitted.width()) / width(), double(fitted.height()) / height());
        const double detail = std::clamp(fit, 1.0, 4.0);
        QImage image(size() * detail, QImage::Format_RGB32);
        image.setDotsPerMeterX(int(std::lround(logicalDpiX() * detail / 0.0254)));
        image.setDotsPerMeterY(int(std::lround(logicalDpiY() * detail / 0.0254)));
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            Draw(painter, image.rect());
        }
        Canvas.drawImage(target, image);
    }

protected:
    // On white, as the pictures of the web and of printing start.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        Draw(painter, rect());
    }

    TPicture& MutablePicture() { return picture_; }

private:
    TPaint paint_;
    TPicture picture_;
};

} // namespace vornal::desktop
