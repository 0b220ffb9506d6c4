#pragma once
// A label with bevelled border lines whose text the user can select with the
// mouse and copy through the shared one-item menu.
#include "dsCtrls.h"

#include <QLabel>
#include <QMenu>
#include <QPointer>

namespace vornal {

enum TLabelBorderSide { lbLeft = 1, lbTop = 2, lbRight = 4, lbBottom = 8 };
using TLabelBorder = int; // a set of TLabelBorderSide

class TdsLabel : public QLabel {
    Q_OBJECT
public:
    explicit TdsLabel(QWidget* parent = nullptr);
    explicit TdsLabel(const QString& text, QWidget* parent = nullptr);

    TLabelBorder Border() const { return border_; }
    void SetBorder(TLabelBorder Value);
    int BorderWidth() const { return borderWidth_; }
    void SetBorderWidth(int Value);
    TBevelCut BevelInner() const { return bevelInner_; }
    void SetBevelInner(TBevelCut Value);
    TBevelCut BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TBevelCut Value);
    // The label takes the size of its text and insets.
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool Value);

    bool CanSelectText() const { return canSelectText_; }
    void SetCanSelectText(bool Value);
    QString SelectedText() const;
    // Selects the first occurrence of Value in the caption; only while
    // CanSelectText is on.
    void SetSelectedText(const QString& Value);

    // The menu popped up on a right click; none: the shared LabelMenu.
    QMenu* PopupMenu() const { return popupMenu_; }
    void SetPopupMenu(QMenu* Value) { popupMenu_ = Value; }
    // Takes the focus when the label is clicked.
    QWidget* FocusControl() const { return focusControl_; }
    void SetFocusControl(QWidget* Value) { focusControl_ = Value; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void updateInsets();

    TLabelBorder border_ = 0;
    int borderWidth_ = 0;
    TBevelCut bevelInner_ = bvRaised;
    TBevelCut bevelOuter_ = bvLowered;
    bool autoSize_ = false;
    bool canSelectText_ = false;
    QPointer<QMenu> popupMenu_;
    QPointer<QWidget> focusControl_;
};

// One item, "Kopiraj": copies the served label's selected text, or its
// caption when nothing is selected.
class TdsLabelMenu : public QMenu {
    Q_OBJECT
public:
    explicit TdsLabelMenu(QWidget* parent = nullptr);

    TdsLabel* Label() const { return label_; }
    void SetLabel(TdsLabel* Value) { label_ = Value; }
    QAction* CopyItem() const { return copy_; }

private:
    void copyText();

    QPointer<TdsLabel> label_;
    QAction* copy_;
};

// The menu shared by every label without a menu of its own.
TdsLabelMenu* LabelMenu();

} // namespace vornal
