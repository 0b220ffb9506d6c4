/*
 * Paints and drives the text import preview over the state kept in Rules: lines, breaks, columns
 * and mode. The control keeps only view state: offsets in characters and lines, the active column,
 * and the caret used by the break keys. Mouse and key handlers turn pixels into character
 * positions through CharWidth and ask Rules to toggle a break or find a column. Horizontal
 * scrolling goes through the owner's HorzBar when one is set, and each state change calls update()
 * so that paintEvent redraws the header, body, caret and frame.
 */
#include "dsTxtWizard.h"

#include "EventGuard.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace vornal {

TTxtWizard::TTxtWizard(QWidget* parent) : QWidget(parent)
{
    // A fixed-pitch font is needed because every conversion between pixels and positions
    // multiplies by the one width of "A". The opaque paint attribute fits paintEvent, which fills
    // the header and body itself, and strong focus lets the keys reach the break and column
    // handlers.
    QFont font(QStringLiteral("Courier New"), 10);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    setFont(font);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
}

int TTxtWizard::CharWidth() const
{
    // Never below 1, because callers divide by it, as in width() / CharWidth() and the remainders
    // in Rules.
    return std::max(1, QFontMetrics(font()).horizontalAdvance(u'A'));
}

int TTxtWizard::CharHeight() const
{
    return std::max(1, QFontMetrics(font()).height());
}

void TTxtWizard::SetHeaderHeight(int height)
{
    headerHeight_ = height;
    update();
}

void TTxtWizard::SetCsvFormat(bool value)
{
    Rules.CsvFormat = value;
    update();
}

void TTxtWizard::LoadFromFile(const QString& fileName, const QString& encoding)
{
    Rules.LoadFromFile(fileName, encoding);
    // The old offsets and column could point past the new text. The caret starts at 1 because
    // ToggleBreak refuses position 0.
    horzOffset_ = 0;
    vertOffset_ = 0;
    activeColumn_ = 0;
    caret_ = 1;
    update();
}

void TTxtWizard::SetMode(TTxtWizardMode mode)
{
    Rules.Mode = mode;
    update();
}

void TTxtWizard::SetHorzOffset(int offset)
{
    horzOffset_ = std::max(offset, 0);
    update();
}

void TTxtWizard::SetVertOffset(int offset)
{
    vertOffset_ = std::max(offset, 0);
    update();
}

void TTxtWizard::SetActiveColumn(int index)
{
    // Returning early on the same index means OnActiveColumnChange fires only on a real change.
    if (index == activeColumn_)
        return;
    activeColumn_ = index;
    update();
    if (OnActiveColumnChange)
        OnActiveColumnChange();
}

void TTxtWizard::ColumnsFromBreaks()
{
    Rules.ColumnsFromBreaks();
    // Rebuilding can leave fewer columns, so an active index past the end falls back to the first;
    // going through SetActiveColumn also notifies the owner.
    if (activeColumn_ >= Rules.Columns.size())
        SetActiveColumn(0);
    update();
}

void TTxtWizard::ColumnsFromDelimiter()
{
    Rules.ColumnsFromDelimiter();
    if (activeColumn_ >= Rules.Columns.size())
        SetActiveColumn(0);
    update();
}

void TTxtWizard::UpdateScrollBars(bool horizontal, bool vertical)
{
    const auto apply = [](QScrollBar* bar, const TTxtScrollRange& range) {
        if (!bar)
            return;
        bar->setEnabled(range.Enabled);
        bar->setRange(0, range.Enabled ? range.Max : 0);
        bar->setSingleStep(range.SmallChange);
        bar->setPageStep(range.LargeChange);
    };
    if (horizontal)
        apply(HorzBar, TTxtWizardRules::ScrollRange(Rules.PreviewWidth, width() / CharWidth()));
    if (vertical)
        apply(VertBar, TTxtWizardRules::ScrollRange(int(Rules.Lines.size()), std::max(BodyHeight(), 0) / CharHeight()));
}

void TTxtWizard::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    RunGuarded([&] {
        const int x = int(event->position().x());
        if (Rules.Mode == twmBreaks) {
            // The keys go on from the last click.
            if (const int position = Rules.BreakPositionAt(x, horzOffset_, CharWidth()); position >= 1)
                caret_ = position;
            // Toggles the break at the same rounded position as the caret; it returns false, with
            // nothing to repaint, for a click past the last position.
            if (Rules.ToggleBreakAt(x, horzOffset_, CharWidth()))
                update();
        } else if (Rules.Mode == twmFixedColumns || Rules.Mode == twmDelimitedColumns) {
            // ColumnAt gives -1 right of the last column, so such a click keeps the current
            // selection.
            const int column = Rules.ColumnAt(x, horzOffset_, CharWidth());
            if (column >= 0)
                SetActiveColumn(column);
        }
    });
}

void TTxtWizard::keyPressEvent(QKeyEvent* event)
{
    // Preview and plain delimited modes have no handler, so only Up and Down act there, scrolling
    // one line through VertBar when the owner has set one.
    const bool handled = Rules.Mode == twmBreaks ? BreakKey(*event)
                         : Rules.Mode == twmFixedColumns || Rules.Mode == twmDelimitedColumns ? ColumnKey(*event)
                                                                                             : false;
    if (handled)
        event->accept();
    else if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && VertBar)
        VertBar->setValue(VertBar->value() + (event->key() == Qt::Key_Up ? -1 : 1));
    else
        QWidget::keyPressEvent(event);
}

bool TTxtWizard::BreakKey(const QKeyEvent& event)
{
    const bool jump = event.modifiers() & Qt::ControlModifier;
    switch (event.key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const int step = event.key() == Qt::Key_Left ? -1 : 1;
        // NextBreak gives -1 when no break lies that way, and the caret then stays. A plain step
        // can reach 0 or PreviewWidth, which MoveCaret clamps back.
        const int next = jump ? Rules.NextBreak(caret_, step) : caret_ + step;
        if (next >= 0)
            MoveCaret(next);
        return true;
    }
    case Qt::Key_Home:
        MoveCaret(1);
        return true;
    case Qt::Key_End:
        // Breaks has one flag per position 0..PreviewWidth-1, so this is the last position that
        // can hold a break.
        MoveCaret(Rules.PreviewWidth - 1);
        return true;
    case Qt::Key_Space:
    case Qt::Key_Insert:
        if (Rules.ToggleBreak(caret_))
            update();
        return true;
    case Qt::Key_Delete:
        // Delete only clears: it toggles only when a break is set at the caret, so it never
        // creates one. The size check guards the index.
        if (caret_ < int(Rules.Breaks.size()) && Rules.Breaks[size_t(caret_)] && Rules.ToggleBreak(caret_))
            update();
        return true;
    default:
        return false;
    }
}

bool TTxtWizard::ColumnKey(const QKeyEvent& event)
{
    // With no columns the key goes on to the default handling, where Up and Down still scroll.
    if (Rules.Columns.isEmpty())
        return false;
    const int last = int(Rules.Columns.size()) - 1;
    int column = activeColumn_;
    switch (event.key()) {
    case Qt::Key_Left: column = std::max(activeColumn_ - 1, 0); break;
    case Qt::Key_Right: column = std::min(activeColumn_ + 1, last); break;
    case Qt::Key_Home: column = 0; break;
    case Qt::Key_End: column = last; break;
    default: return false;
    }
    SetActiveColumn(column);
    // Brings the whole column into view: with widths 5 and 8, column 1 spans positions 5..12.
    ShowPositions(Rules.ColumnStart(column), Rules.ColumnStart(column) + Rules.Columns[column].Width - 1);
    return true;
}

void TTxtWizard::MoveCaret(int position)
{
    // The upper bound is kept at 1 or more so that the clamp's bounds stay ordered when
    // PreviewWidth is 0 or 1.
    caret_ = std::clamp(position, 1, std::max(Rules.PreviewWidth - 1, 1));
    ShowPositions(caret_, caret_);
    update();
}

void TTxtWizard::ShowPositions(int first, int last)
{
    // One character fewer than fits, and at least 1. With 400 pixels and 8 per character, 49 are
    // visible; showing position 60 from offset 0 gives offset 60 - 49 + 1 = 12. When the range is
    // wider than the view, its first position wins.
    const int visible = std::max(width() / CharWidth() - 1, 1);
    int offset = horzOffset_;
    if (last >= offset + visible)
        offset = last - visible + 1;
    if (first < offset)
        offset = first;
    if (offset == horzOffset_)
        return;
    // Moving the owner's bar keeps its thumb in step; without a bar the offset is set here.
    if (HorzBar)
        HorzBar->setValue(offset);
    else
        SetHorzOffset(offset);
}

void TTxtWizard::focusInEvent(QFocusEvent* event)
{
    // Focus changes the caret line and the frame colour, so both need a repaint.
    QWidget::focusInEvent(event);
    update();
}

void TTxtWizard::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void TTxtWizard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    PaintHeader(painter);
    PaintBody(painter);
    if (hasFocus() && Rules.Mode == twmBreaks) {
        // The caret is drawn at the left edge of its character cell, and only with focus in break
        // mode.
        const int x = (caret_ - horzOffset_) * CharWidth();
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DashLine));
        painter.drawLine(x, 0, x, height());
    }
    painter.setPen(palette().color(hasFocus() ? QPalette::Highlight : QPalette::Shadow));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TTxtWizard::PaintHeader(QPainter& painter)
{
    const int cw = CharWidth();
    const QRect strip(0, 0, width(), headerHeight_);
    painter.fillRect(strip, palette().color(QPalette::Button));
    painter.setPen(palette().color(QPalette::ButtonText));
    // Two extra characters cover a cell cut at the right edge.
    const int visible = width() / cw + 2;
    switch (Rules.Mode) {
    case twmPreview:
        painter.drawText(QRect(3, 0, width() - 3, headerHeight_), Qt::AlignVCenter | Qt::AlignLeft,
                         QStringLiteral("Preview"));
        break;
    case twmBreaks: {
        const int bottom = headerHeight_ - 1;
        painter.drawLine(0, bottom, width(), bottom);
        // Ticks run through PreviewWidth itself, one past the last break position. Every tenth
        // tick is taller and carries its number, centred in a box four characters wide.
        const int last = std::min(Rules.PreviewWidth, horzOffset_ + visible);
        for (int p = horzOffset_; p <= last; ++p) {
            const int x = (p - horzOffset_) * cw;
            const bool tenth = p % 10 == 0;
            painter.drawLine(x, bottom - (tenth ? 5 : 3), x, bottom);
            if (tenth)
                painter.drawText(QRect(x - 2 * cw, 0, 4 * cw, bottom - 5), Qt::AlignHCenter | Qt::AlignBottom,
                                 QString::number(p));
            // A filled triangle above the tick marks each set break.
            if (p < int(Rules.Breaks.size()) && Rules.Breaks[size_t(p)]) {
                const QPoint triangle[] = {{x - 4, bottom - 5}, {x + 4, bottom - 5}, {x, bottom - 9}};
                painter.setBrush(palette().color(QPalette::ButtonText));
                painter.drawPolygon(triangle, 3);
            }
        }
        break;
    }
    default: {
        // Plain delimited mode shows names only when the file has a header line; otherwise the
        // strip stays empty.
        if (Rules.Mode == twmDelimited && !Rules.HasHeader())
            break;
        int start = 0;
        for (const TTxtColumn& column : Rules.Columns) {
            const int x = (start - horzOffset_) * cw;
            start += column.Width;
            // Columns are laid out left to right, so once one starts past the right edge none
            // after it can show. A column ending left of 0 is skipped.
            if (x > width())
                break;
            const QRect box(x, 0, column.Width * cw, headerHeight_ - 1);
            if (box.right() < 0)
                continue;
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(box);
            painter.drawText(box.adjusted(2, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft, column.Name);
        }
    }
    }
}

void TTxtWizard::PaintBody(QPainter& painter)
{
    const int cw = CharWidth();
    const int ch = CharHeight();
    // BodyHeight turns negative when the widget is shorter than the header, hence the clamp.
    const QRect body(0, headerHeight_, width(), std::max(BodyHeight(), 0));
    painter.fillRect(body, palette().color(QPalette::Base));
    painter.setClipRect(body);
    const int visibleChars = width() / cw + 2;
    const int visibleLines = body.height() / ch + 1;
    const bool columns = Rules.Mode == twmFixedColumns || Rules.Mode == twmDelimitedColumns;
    // The highlight is filled before the text so the text stays on top. activeColumn_ is 0 even
    // when there are no columns, which is why it is checked against the list.
    if (columns && activeColumn_ >= 0 && activeColumn_ < Rules.Columns.size()) {
        const int x = (Rules.ColumnStart(activeColumn_) - horzOffset_) * cw;
        painter.fillRect(QRect(x, body.top(), Rules.Columns[activeColumn_].Width * cw, body.height()),
                         palette().color(QPalette::ToolTipBase));
    }
    painter.setPen(palette().color(QPalette::Text));
    const bool delimited = Rules.Mode == twmDelimited || Rules.Mode == twmDelimitedColumns;
    const int lastLine = std::min(int(Rules.Lines.size()), vertOffset_ + visibleLines);
    for (int i = vertOffset_; i < lastLine; ++i) {
        // The baseline is the line's top plus the font's ascent.
        const int baseline = body.top() + (i - vertOffset_) * ch + QFontMetrics(font()).ascent();
        const QString& line = Rules.Lines[i];
        if (!delimited) {
            // In fixed-width modes the raw line is cut at the horizontal offset.
            painter.drawText(0, baseline, line.mid(horzOffset_, visibleChars));
            continue;
        }
        // Each token at its column's start, for the columns in view.
        int inView = 0;
        // Counts the columns that start within view so that CellTexts parses only those. With
        // widths 10, 10 and 10, offset 0 and 12 visible characters, two columns count.
        for (int start = 0; inView < Rules.Columns.size() && start - horzOffset_ <= visibleChars; ++inView)
            start += Rules.Columns[inView].Width;
        const QStringList cells = Rules.CellTexts(i, inView);
        int columnStart = 0;
        for (int c = 0; c < cells.size(); ++c) {
            // Each token after the first starts one position past its column start, after the
            // delimiter's place. The skip trims what lies left of the view: a start of 21 at
            // offset 25 draws at x 0 from the token's fifth character.
            const int start = columnStart + (c > 0 ? 1 : 0);
            columnStart += Rules.Columns[c].Width;
            const int skip = std::max(horzOffset_ - start, 0);
            painter.drawText((start + skip - horzOffset_) * cw, baseline, cells[c].mid(skip, visibleChars));
        }
    }
    painter.setPen(palette().color(QPalette::Shadow));
    // Draws a separator at a character position only when it falls inside the widget.
    const auto verticalAt = [&](int position) {
        const int x = (position - horzOffset_) * cw;
        if (x >= 0 && x <= width())
            painter.drawLine(x, body.top(), x, body.bottom());
    };
    if (Rules.Mode == twmBreaks) {
        const int last = std::min(int(Rules.Breaks.size()), horzOffset_ + visibleChars);
        for (int p = horzOffset_; p < last; ++p)
            if (Rules.Breaks[size_t(p)])
                verticalAt(p);
    } else if (Rules.Mode == twmDelimited || columns) {
        // A line goes at each column's end; fixed columns also mark PreviewWidth.
        int end = 0;
        for (int c = 0; c < Rules.Columns.size() && end - horzOffset_ <= visibleChars; ++c) {
            end += Rules.Columns[c].Width;
            verticalAt(end);
        }
        if (Rules.Mode == twmFixedColumns)
            verticalAt(Rules.PreviewWidth);
    }
    painter.setClipping(false);
}

} // namespace vornal
