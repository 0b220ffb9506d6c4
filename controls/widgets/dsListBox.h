#pragma once
// A list with a focus colour, reordering by dragging items inside it and a
// hint window that shows the full text of an item wider than the list.
#include "Colors.h"

#include <QListWidget>

#include <functional>

class QLabel;

namespace vornal {

class TdsListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TdsListBox(QWidget* parent = nullptr);
    ~TdsListBox() override;

    TColor ColorOnFocus() const { return colorOnFocus_; }
    void SetColorOnFocus(TColor Value) { colorOnFocus_ = Value; }
    bool DragDropReorder() const { return dragDropReorder_; }
    void SetDragDropReorder(bool Value) { dragDropReorder_ = Value; }
    bool HintForLongStrings() const { return hintForLongStrings_; }
    void SetHintForLongStrings(bool Value);
    bool AlwaysShowHint() const { return alwaysShowHint_; }
    void SetAlwaysShowHint(bool Value) { alwaysShowHint_ = Value; }

    // ToPos is -1 after a drop where no item lies (the item went to the end).
    std::function<void(TdsListBox* Sender, int FromPos, int ToPos)> OnReorder;
    std::function<void(TdsListBox* Sender)> OnMouseLeave;
    // May change or clear (no hint) the text shown for an item.
    std::function<void(TdsListBox* Sender, int Index, QString& HintText)> OnGetHintText;

    QLabel* HintWindow() const { return hint_; }
    int HintIndex() const { return hintIndex_; }
    // The item framed as the drop target while dragging; -1: none.
    int DropTarget() const { return dropTarget_; }
    void HideHint();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int rowAt(QPoint pos) const;
    void updateHint(QPoint pos);
    void dragOver(QPoint pos);
    void drop(QPoint pos);
    void setDropTarget(int row);

    TColor colorOnFocus_ = clWindow;
    QColor colorBeforeFocus_;
    bool dragDropReorder_ = false;
    bool hintForLongStrings_ = false;
    bool alwaysShowHint_ = false;
    QLabel* hint_;
    int hintIndex_ = -1;
    int pressedIndex_ = -1;
    int dropTarget_ = -1;
    bool pressedForDrag_ = false;
    bool dragging_ = false;
    QPoint pressPos_;
};

} // namespace vornal
