/*
 * Finds what would trouble a keyboard user in a shown window and returns it as text lines. The
 * mnemonic check gathers the "&" letters of buttons, labels, group box titles and tab texts, and
 * reports letters used more than once, labels whose letter has no buddy, captions ending in ":"
 * whose nearest field is not their buddy, and worded buttons other than OK and Cancel that have no
 * letter. The tab check walks the focus chain and reports any step that goes neither down nor
 * right along a row. KeyboardFaults runs the mnemonic check first, then the tab check.
 */
#include "KeyboardReach.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QMap>
#include <QRegularExpression>
#include <QTabBar>
#include <QWidget>

namespace vornal::test {

namespace {

// The letter after a single "&", upper case; none when the text has no mnemonic.
QChar MnemonicOf(const QString& text)
{
    // The loop stops one short of the end, so a trailing "&" yields none; a "&&" is a literal
    // ampersand and both are skipped: in "Save && E&xit" the pair is passed over and the result is
    // 'X'.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] != u'&')
            return text[i + 1].toUpper();
        ++i;
    }
    return {};
}

bool Shown(const QWidget* w, const QWidget& window)
{
    // Widgets hidden inside the window, or belonging to another top-level window, do not count.
    return w->isVisibleTo(&window) && w->window() == &window;
}

bool TabStop(const QWidget* w, const QWidget& window)
{
    // A widget that forwards focus to a proxy is not counted itself.
    return (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isEnabled() && Shown(w, window);
}

QRect Area(const QWidget* w, const QWidget& window)
{
    // Window coordinates, so widgets with different parents can be compared.
    return QRect(w->mapTo(&window, QPoint(0, 0)), w->size());
}

// The field a caption names: the nearest tab stop to its right on its row,
// else the nearest one right below it.
QWidget* FieldOf(const QLabel* label, QWidget& window, const QList<QWidget*>& stops)
{
    // Right means starting at or past the label's right edge and overlapping it vertically; below
    // means a top from 2 px above the label's bottom to one label height under it, overlapping
    // horizontally. For a label with top 10 and height 20 (bottom 29), tops from 27 to 49 count as
    // below. A field on the right wins over one below.
    const QRect at = Area(label, window);
    QWidget* right = nullptr;
    QWidget* below = nullptr;
    for (QWidget* w : stops) {
        const QRect r = Area(w, window);
        if (r.left() >= at.right() && r.top() < at.bottom() && r.bottom() > at.top()) {
            if (!right || r.left() < Area(right, window).left())
                right = w;
        } else if (r.top() >= at.bottom() - 2 && r.top() <= at.bottom() + at.height() && r.left() < at.right() &&
                   r.right() > at.left()) {
            if (!below || r.top() < Area(below, window).top())
                below = w;
        }
    }
    return right ? right : below;
}

void MnemonicFaults(QWidget& window, QStringList& faults)
{
    // Stops are gathered in child order; FieldOf uses only their places.
    QList<QWidget*> stops;
    for (QWidget* w : window.findChildren<QWidget*>())
        if (TabStop(w, window))
            stops.append(w);
    // Each letter maps to the texts, without "&", that use it; QMap lists the faults in letter
    // order.
    QMap<QChar, QStringList> owners;
    const auto note = [&](const QString& text) {
        const QChar letter = MnemonicOf(text);
        if (!letter.isNull())
            owners[letter].append(QString(text).remove(u'&'));
    };
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (!Shown(w, window))
            continue;
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            // Enter and Escape stand for OK and Cancel; "..." sits beside its field.
            const QString text = QString(button->text()).remove(u'&');
            if (MnemonicOf(button->text()).isNull() && text.contains(QRegularExpression(QStringLiteral("\\w"))) &&
                text != QStringLiteral("OK") && text != QStringLiteral("Cancel"))
                faults.append(QStringLiteral("%1: no mnemonic").arg(text));
            note(button->text());
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            const QChar letter = MnemonicOf(label->text());
            // A label's letter acts only by moving focus to its buddy.
            if (!letter.isNull() && !label->buddy())
                faults.append(QStringLiteral("Alt+%1: %2 leads nowhere").arg(letter, label->text()));
            // The fault is raised when the caption has no letter, or its buddy is not the field
            // found next to it.
            if (label->text().trimmed().endsWith(u':'))
                if (QWidget* field = FieldOf(label, window, stops); field && (letter.isNull() || label->buddy() != field))
                    faults.append(QStringLiteral("%1 no mnemonic for %2").arg(label->text(), field->objectName()));
            note(label->text());
        } else if (auto* group = qobject_cast<QGroupBox*>(w))
            note(group->title());
        else if (auto* tabs = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < tabs->count(); ++i)
                note(tabs->tabText(i));
    }
    // A letter with more than one owner can act only for one of them.
    for (auto it = owners.cbegin(); it != owners.cend(); ++it)
        if (it->size() > 1)
            faults.append(QStringLiteral("Alt+%1: %2").arg(it.key(), it->join(QStringLiteral(", "))));
}

QString NameOf(const QWidget* w)
{
    // Button text without "&", else the object name, else the class name.
    if (auto* button = qobject_cast<const QAbstractButton*>(w); button && !button->text().isEmpty())
        return QString(button->text()).remove(u'&');
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

void TabFaults(QWidget& window, QStringList& faults)
{
    // The controls Tab stops at, in the order it reaches them.
    QList<QWidget*> stops;
    // The chain is followed from the window until it comes back to it; the contains check stops a
    // widget being listed twice.
    for (QWidget* w = window.nextInFocusChain(); w && w != &window; w = w->nextInFocusChain())
        if (TabStop(w, window) && !stops.contains(w))
            stops.append(w);
    // A step is fine if the next stop is more than 10 px lower, or within 10 px vertically and
    // further right. From (100, 50) to (20, 58) is the same row but leftwards, so it is a fault.
    constexpr int rowSlack = 10;
    for (qsizetype i = 1; i < stops.size(); ++i) {
        const QPoint a = stops[i - 1]->mapTo(&window, QPoint(0, 0));
        const QPoint b = stops[i]->mapTo(&window, QPoint(0, 0));
        const bool below = b.y() > a.y() + rowSlack;
        const bool rightInRow = std::abs(b.y() - a.y()) <= rowSlack && b.x() > a.x();
        if (!below && !rightInRow)
            faults.append(QStringLiteral("Tab: %1 after %2").arg(NameOf(stops[i]), NameOf(stops[i - 1])));
    }
}

} // namespace

QStringList KeyboardFaults(QWidget& Window)
{
    QStringList faults;
    MnemonicFaults(Window, faults);
    TabFaults(Window, faults);
    return faults;
}

} // namespace vornal::test
