#pragma once
// A label of plain text that wraps at word boundaries and, inside a word
// longer than a line (a path, a long name), anywhere, so that the whole text
// shows at the label's width.
#include <QLabel>

namespace vornal {

class TWrappedLabel : public QLabel {
public:
    explicit TWrappedLabel(const QString& text, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The text's height when laid out at that width; draws it when painter is given.
    int layOut(int width, QPainter* painter) const;
};

} // namespace vornal
