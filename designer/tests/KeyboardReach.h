#pragma once
// What a keyboard user meets in a window as it is shown: the letters of its
// mnemonics (each may act once) and the tab order of its controls (top to
// bottom, left to right along a row).
#include <QString>
#include <QStringList>

class QWidget;

namespace vornal::test {

// One line per fault: "Alt+D: Database:, Delete" or "Tab: OK before Name".
QStringList KeyboardFaults(QWidget& Window);

} // namespace vornal::test
