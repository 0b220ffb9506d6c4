#pragma once
// Lays its widgets out in lines, left to right, starting a new line when the
// next does not fit: each at its size hint, narrowed to the line's width (but
// no narrower than its minimum) when it is wider on its own.
#include <QLayout>

#include <vector>

namespace vornal {

class TFlowLayout : public QLayout {
public:
    explicit TFlowLayout(int spacing = 2);
    ~TFlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the items in rect (only measures when place is false); answers the height taken.
    int arrange(const QRect& rect, bool place) const;

    std::vector<QLayoutItem*> items_;
    int gap_;
};

} // namespace vornal
