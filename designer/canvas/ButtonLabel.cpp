/*
 * A clickable label whose Window colour, painted by auto-fill, switches between the highlight and
 * a lighter active highlight as the mouse enters and leaves.
 */
#include "ButtonLabel.h"

#include <QMouseEvent>

namespace vornal::desktop {

TButtonLabel::TButtonLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setAlignment(Qt::AlignCenter);
    setAutoFillBackground(true);
    setForegroundRole(QPalette::HighlightedText);
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
    setCursor(Qt::PointingHandCursor);
    SetBackground(QPalette::Highlight);
}

void TButtonLabel::SetBackground(QPalette::ColorRole role)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, p.color(role));
    setPalette(p);
}

void TButtonLabel::enterEvent(QEnterEvent* event)
{
    // The active window's title colour; Qt has no role of that name.
    QPalette p = palette();
    // lighter(130) raises the colour's brightness by 30%.
    p.setColor(QPalette::Window, p.color(QPalette::Active, QPalette::Highlight).lighter(130));
    setPalette(p);
    QLabel::enterEvent(event);
}

void TButtonLabel::leaveEvent(QEvent* event)
{
    SetBackground(QPalette::Highlight);
    QLabel::leaveEvent(event);
}

void TButtonLabel::mousePressEvent(QMouseEvent* event)
{
    // Only a left press arms the click; accepting keeps the event from reaching the parent.
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void TButtonLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // A click needs the press armed and the left button released inside the label; pressed_ is
    // cleared on every release.
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    event->accept();
    if (click)
        emit clicked();
}

} // namespace vornal::desktop
