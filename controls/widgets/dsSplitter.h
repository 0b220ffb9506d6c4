#pragma once
// A splitter whose handles carry a dotted grip: a click on the grip collapses
// the neighbour on the aligned side and a second click restores its size.
#include <QSplitter>
#include <QSplitterHandle>

namespace vornal {

enum TGripType { gtRaised, gtSunken };
// The side of the handle whose neighbour collapses: left or top is the widget
// before the handle, right or bottom the one after it.
enum TSplitterAlign { alLeft, alTop, alRight, alBottom };

class TdsSplitterHandle;

class TdsSplitter : public QSplitter {
    Q_OBJECT
public:
    // alLeft and alRight split horizontally, alTop and alBottom vertically.
    explicit TdsSplitter(TSplitterAlign Align = alLeft, QWidget* parent = nullptr);

    TSplitterAlign Align() const { return align_; }
    void SetAlign(TSplitterAlign Value);
    bool ShowGrip() const { return showGrip_; }
    void SetShowGrip(bool Value);
    TGripType GripType() const { return gripType_; }
    void SetGripType(TGripType Value);

    TdsSplitterHandle* Handle(int Index) const;

protected:
    QSplitterHandle* createHandle() override;

private:
    void repaintHandles();

    TSplitterAlign align_;
    bool showGrip_ = true;
    TGripType gripType_ = gtRaised;
};

class TdsSplitterHandle : public QSplitterHandle {
    Q_OBJECT
public:
    TdsSplitterHandle(Qt::Orientation orientation, TdsSplitter* parent);

    bool Collapsed() const { return collapsed_; }
    bool Hot() const { return hot_; }
    // Where a click collapses or restores the neighbour.
    QRect GripRect() const;
    // The three points of the grip's triangle, turned by the state.
    QPolygon Triangle() const;
    // Collapses the neighbour on the aligned side, or restores its size.
    void ToggleNeighbour();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    TdsSplitter* owner() const { return static_cast<TdsSplitter*>(splitter()); }
    int neighbourIndex() const;

    bool pressed_ = false;
    bool dragging_ = false;
    bool hot_ = false;
    bool collapsed_ = false;
    int sizeBeforeCollapse_ = 0;
};

} // namespace vornal
