#pragma once
// A small label button of a panel's title bar: active-caption colour under
// the mouse, highlight colour otherwise.
#include <QLabel>

namespace vornal::desktop {

class TButtonLabel : public QLabel {
    Q_OBJECT
public:
    explicit TButtonLabel(const QString& text, QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void SetBackground(QPalette::ColorRole role);
    bool pressed_ = false;
};

} // namespace vornal::desktop
