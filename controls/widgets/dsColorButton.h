#pragma once
// A button with a colour swatch and an arrow: the swatch part reports the
// colour, the arrow opens a palette of 16 colours, optional "None" and
// "More..." for the colour dialog.
#include "Colors.h"
#include "dsDropDownForm3.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>

#include <functional>

namespace vornal {

// One entry of the palette: a caption or a colour swatch.
class TdsDropDownButton : public QWidget {
    Q_OBJECT
public:
    explicit TdsDropDownButton(QWidget* parent = nullptr);

    QString Caption;
    TColor Color = clNone;
    int Tag = 0;
    std::function<void()> OnChoose;

    bool Highlighted() const { return highlighted_; }
    void SetHighlighted(bool Value);
    std::function<void(TdsDropDownButton*)> OnHover;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool highlighted_ = false;
    bool pressed_ = false;
};

class TdsColorButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit TdsColorButton(QWidget* parent = nullptr);
    ~TdsColorButton() override;

    TColor SelectedColor() const { return selectedColor_; }
    void SetSelectedColor(TColor Value);
    bool ShowNoColor() const { return showNoColor_; }
    void SetShowNoColor(bool Value) { showNoColor_ = Value; }
    // Sets the colour and fires OnSelectColor when it differs.
    void SelectColor(TColor Value);

    std::function<void(TdsColorButton* Sender)> OnSelectColor;
    // The colour dialog behind "More..."; true and Color set when confirmed.
    std::function<bool(QWidget* Owner, TColor& Color)> ColorDialog;

    // The open palette's form and entries (16 colours, then "More...").
    TDropDownForm3* Palette() const { return palette_; }
    const QList<QPointer<TdsDropDownButton>>& Entries() const { return entries_; }
    TdsDropDownButton* NoneEntry() const { return none_; }
    int Highlight() const { return highlight_; }

    static constexpr int ArrowWidth = 22;
    QSize sizeHint() const override { return QSize(57, 25); }

protected:
    virtual void DoSelectColor();
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void clickAt(QPoint pos);
    void openPalette();
    void choose(TColor color);
    void chooseMore();
    void setHighlight(int index);
    void moveHighlight(int key);

    TColor selectedColor_ = clBlack;
    bool showNoColor_ = false;
    bool hot_ = false;
    QPointer<TDropDownForm3> palette_;
    QList<QPointer<TdsDropDownButton>> entries_;
    QPointer<TdsDropDownButton> none_;
    int highlight_ = -1;
};

// The palette's colours and their names, in order.
struct TPaletteColor {
    TColor Color;
    const char* Name;
};
extern const TPaletteColor PaletteColors[16];

} // namespace vornal
