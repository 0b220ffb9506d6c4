#pragma once
// A frameless window that drops down below a control without taking the
// focus from it. It belongs to the control's window, so a modal dialog
// holding the control lets the mouse reach it. It closes on a click
// elsewhere, on Esc and when the program is deactivated; its owner decides
// about clicks inside it and about keys through two filters. At most one
// exists at a time.
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace vornal {

// What the filters are told of a mouse press or a key.
struct TDropDownMessage {
    QEvent::Type Type = QEvent::None;
    QObject* Receiver = nullptr;
    QPoint GlobalPos;                         // mouse messages
    Qt::MouseButton Button = Qt::NoButton;    // mouse messages
    int Key = 0;                              // key messages
    Qt::KeyboardModifiers Modifiers;
};

class TDropDownForm3;
using TDropDownFilterEvent =
    std::function<void(TDropDownForm3* Sender, TDropDownMessage& Msg, bool& Handled, bool& Close)>;

class TDropDownForm3 : public QWidget {
    Q_OBJECT
public:
    // A left press inside the form: Handled and Close start True; with Close
    // left False the form stays, and Handled False lets the press through.
    TDropDownFilterEvent OnMouseFilter;
    // A key other than Esc: Handled and Close start False.
    TDropDownFilterEvent OnKeyFilter;
    QPointer<QWidget> DropDownOwner;

    ~TDropDownForm3() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend TDropDownForm3* CreateDropDown(QWidget* Owner);
    explicit TDropDownForm3(QWidget* Owner);
    bool filterMouse(QObject* receiver, QMouseEvent* event);
    bool filterKey(QObject* receiver, QKeyEvent* event);
};

// Closes an existing drop-down and makes a new one for Owner, a window of
// Owner's window; its filter watches the whole application until it closes.
TDropDownForm3* CreateDropDown(QWidget* Owner);
// The drop-down that exists, if any.
TDropDownForm3* DropDown();
bool IsDropDownShown();
// Shows the drop-down at its place, or above it when it would pass the
// screen's bottom, without activating it.
void ShowDropDown();
void CloseDropDown();
void HideDropDown();

} // namespace vornal
