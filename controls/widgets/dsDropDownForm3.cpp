/*
 * Keeps one current drop-down in a file-level guarded pointer and gives free functions to create,
 * show, hide and close it. Each form installs itself as an application-wide event filter. The
 * filter acts only while its form is the current one: it turns left presses and key presses into
 * TDropDownMessage records for the owner's OnMouseFilter and OnKeyFilter, and closes the form
 * unless the owner keeps it. Closing clears the pointer first, then hides the form and defers its
 * deletion.
 */
#include "dsDropDownForm3.h"

#include "EventGuard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>

namespace vornal {

namespace {

// The guarded pointer becomes null by itself once the form is deleted, so DropDown and
// IsDropDownShown never return a dangling form.
QPointer<TDropDownForm3> currentDropDown;

} // namespace

TDropDownForm3::TDropDownForm3(QWidget* Owner)
    : QWidget(Owner->window(), Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                   Qt::WindowDoesNotAcceptFocus),
      DropDownOwner(Owner)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    qApp->installEventFilter(this);
}

TDropDownForm3::~TDropDownForm3()
{
    qApp->removeEventFilter(this);
}

TDropDownForm3* CreateDropDown(QWidget* Owner)
{
    // Closing first means at most one form is current; the old form's filter stops acting the
    // moment the pointer moves on.
    CloseDropDown();
    currentDropDown = new TDropDownForm3(Owner);
    return currentDropDown;
}

TDropDownForm3* DropDown()
{
    return currentDropDown;
}

bool IsDropDownShown()
{
    return currentDropDown;
}

void ShowDropDown()
{
    TDropDownForm3* form = currentDropDown;
    if (!form)
        return;
    form->adjustSize();
    QPoint pos = form->pos();
    const QScreen* screen = QGuiApplication::screenAt(pos);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // Flips the form above its position when it would pass the screen's bottom. Example: y 700 and
    // height 200 on a screen whose bottom row is 767 gives 900 > 768, so the form moves to y 500.
    if (screen && pos.y() + form->height() > screen->geometry().bottom() + 1)
        pos.ry() -= form->height();
    form->move(pos);
    form->show();
    form->raise();
}

void CloseDropDown()
{
    TDropDownForm3* form = currentDropDown;
    if (!form)
        return;
    // Cleared before hiding, so events raised by hide or before deletion no longer pass the
    // currentDropDown check in eventFilter.
    currentDropDown = nullptr;
    qApp->removeEventFilter(form);
    form->hide();
    // Deferred deletion, because CloseDropDown is reached from inside this form's own eventFilter.
    form->deleteLater();
}

void HideDropDown()
{
    if (currentDropDown)
        currentDropDown->hide();
}

bool TDropDownForm3::filterMouse(QObject* receiver, QMouseEvent* event)
{
    const QPoint global = event->globalPosition().toPoint();
    TDropDownMessage msg{event->type(), receiver, global, event->button(), 0, event->modifiers()};
    bool handled = true;
    // Presses outside the form, or inside it while it is hidden or has no OnMouseFilter, close it
    // and are swallowed because handled stays true.
    bool close = true;
    if (isVisible() && frameGeometry().contains(global) && OnMouseFilter) {
        OnMouseFilter(this, msg, handled, close);
        if (!close)
            return handled;
    }
    CloseDropDown();
    return handled;
}

bool TDropDownForm3::filterKey(QObject* receiver, QKeyEvent* event)
{
    // Esc always closes and is consumed before OnKeyFilter sees it.
    if (event->key() == Qt::Key_Escape) {
        CloseDropDown();
        return true;
    }
    TDropDownMessage msg{event->type(), receiver, {}, Qt::NoButton, event->key(), event->modifiers()};
    bool handled = false;
    bool close = false;
    if (OnKeyFilter)
        OnKeyFilter(this, msg, handled, close);
    if (close)
        CloseDropDown();
    return handled;
}

// Sees every event of the application while the drop-down exists.
bool TDropDownForm3::eventFilter(QObject* watched, QEvent* event)
{
    if (currentDropDown != this || !watched->isWidgetType())
        return false;
    bool result = false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A press passes up the parents of the widget under it; only the first counts.
        if (mouse->button() != Qt::LeftButton)
            return true;
        // A parent of the widget under the mouse has that widget as a child at the point, so only
        // the innermost widget goes on to filterMouse.
        if (static_cast<QWidget*>(watched)->childAt(mouse->position().toPoint()))
            return false;
        RunGuarded([&] { result = filterMouse(watched, mouse); });
        return result;
    }
    case QEvent::KeyPress: {
        // A key passes up the parents of the focused widget; only the first counts.
        const QWidget* focused = QApplication::focusWidget();
        // Keys sent to parents of the focused widget are ignored. When no widget has focus, every
        // receiver is passed to filterKey.
        if (focused && watched != focused)
            return false;
        RunGuarded([&] { result = filterKey(watched, static_cast<QKeyEvent*>(event)); });
        return result;
    }
    case QEvent::ApplicationDeactivate:
        // Deactivation closes the form but is not consumed, so the rest of the program still sees
        // it.
        CloseDropDown();
        return false;
    default: return false;
    }
}

} // namespace vornal
