/*
 * Moves keyboard focus to the control after a given one, and picks a window to own a dialog.
 * FocusNextControl builds the tab order of the control's parent by walking the window's focus
 * chain. It searches forward from the control for a widget that takes tab focus. Failing that, it
 * turns the nearest multi-page tab widget, and only when there is none does it search from the
 * start of the order up to the control. DialogOwner tries the modal widget, then the active
 * window, then a visible main window.
 */
#include "dsWidgetUtils.h"

#include <QApplication>
#include <QList>
#include <QMainWindow>
#include <QTabWidget>
#include <QWidget>

namespace vornal {

namespace {

// The descendants of Parent in the window's tab order.
QList<QWidget*> tabOrderOf(QWidget* parent)
{
    QList<QWidget*> order;
    QWidget* window = parent->window();
    QWidget* w = window;
    // The walk starts at the window and stops when the chain comes back to it or ends in null.
    // Only strict descendants of Parent are kept.
    do {
        if (w != parent && parent->isAncestorOf(w))
            order << w;
        w = w->nextInFocusChain();
    } while (w && w != window);
    return order;
}

bool takesTabFocus(QWidget* w, QWidget* control)
{
    return w != control && !control->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled()
        && w->isVisible();
}

// Turns the nearest enclosing tab widget with more than one page to its next
// visible page; false when there is none.
bool turnEnclosingPage(QWidget* control)
{
    for (QWidget* w = control->parentWidget(); w; w = w->parentWidget()) {
        auto* tabs = qobject_cast<QTabWidget*>(w);
        if (!tabs || tabs->count() < 2)
            continue;
        // Steps run from 1 to count-1, so the current page is never chosen again. With three pages
        // and index 2, pages 0 and then 1 are tried. The function returns true even when no other
        // page is visible.
        for (int step = 1; step < tabs->count(); ++step) {
            const int page = (tabs->currentIndex() + step) % tabs->count();
            if (tabs->isTabVisible(page)) {
                tabs->setCurrentIndex(page);
                break;
            }
        }
        return true;
    }
    return false;
}

} // namespace

void FocusNextControl(QWidget* Control, QWidget* Next)
{
    if (Next) {
        Next->setFocus(Qt::TabFocusReason);
        return;
    }
    if (!Control || !Control->parentWidget())
        return;
    const QList<QWidget*> order = tabOrderOf(Control->parentWidget());
    // When Control is not in the order, start is -1. The forward loop then scans the whole order
    // and the wrap loop scans nothing.
    const qsizetype start = order.indexOf(Control);
    for (qsizetype i = start + 1; i < order.size(); ++i) {
        if (takesTabFocus(order[i], Control)) {
            order[i]->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    if (turnEnclosingPage(Control))
        return;
    for (qsizetype i = 0; i < start; ++i) {
        if (takesTabFocus(order[i], Control)) {
            order[i]->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

QWidget* DialogOwner()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && qobject_cast<QMainWindow*>(top))
            return top;
    return nullptr;
}

} // namespace vornal
