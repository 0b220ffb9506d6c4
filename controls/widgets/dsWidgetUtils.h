#pragma once
// Keyboard focus and window routines of the widget layer.
class QWidget;

namespace vornal {

// Next (when given) takes the focus. Otherwise the focus moves to the next
// control after Control in the tab order of Control's parent that is no child
// of Control, visible, enabled and a tab stop. Past the end of that order the
// nearest enclosing tab widget with more than one page turns to its next
// visible page instead; without one the search wraps. Coming back to Control
// changes nothing.
void FocusNextControl(QWidget* Control, QWidget* Next = nullptr);

// The owner of a dialog opened by no window in particular (a message, a
// login): the dialog that is running, else the active window, else the
// visible main window; null without any.
QWidget* DialogOwner();

} // namespace vornal
