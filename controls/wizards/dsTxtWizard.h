#pragma once
// The text import wizard's preview: the file's lines in a fixed-pitch font
// under a header strip that shows "Preview", a character ruler with the
// column breaks, or the columns by name. Clicks set breaks or choose the
// active column; two scroll bars given by the owner move the view. From the
// keyboard, the arrows move a caret over the breaks' positions (Ctrl: to the
// next break) or choose the active column, and Space sets or clears the break
// at the caret. The rules live in TTxtWizardRules; this control paints only
// the visible part.
#include "dsTxtWizardRules.h"

#include <QWidget>

#include <functional>

class QScrollBar;

namespace vornal {

class TTxtWizard : public QWidget {
public:
    explicit TTxtWizard(QWidget* parent = nullptr);

    TTxtWizardRules Rules;

    int HeaderHeight() const { return headerHeight_; }
    void SetHeaderHeight(int height);
    bool CsvFormat() const { return Rules.CsvFormat; }
    void SetCsvFormat(bool value);
    std::function<void()> OnActiveColumnChange;
    // The bars this control drives; set by the owner.
    QScrollBar* HorzBar = nullptr;
    QScrollBar* VertBar = nullptr;

    // Raises when the file cannot be read; encoding as TTxtWizardRules takes it.
    void LoadFromFile(const QString& fileName, const QString& encoding = QString());
    TTxtWizardMode Mode() const { return Rules.Mode; }
    void SetMode(TTxtWizardMode mode);
    int HorzOffset() const { return horzOffset_; }
    void SetHorzOffset(int offset);
    int VertOffset() const { return vertOffset_; }
    void SetVertOffset(int offset);
    int ActiveColumn() const { return activeColumn_; }
    // The character position the break keys act on.
    int Caret() const { return caret_; }
    void SetActiveColumn(int index);
    void SetHasHeader(bool value) { Rules.SetHasHeader(value); update(); }
    int DetectFormat() { return Rules.DetectFormat(); }
    void GuessBreaks() { Rules.GuessBreaks(); update(); }
    void ColumnsFromBreaks();
    void ColumnsFromDelimiter();
    void ResetBreaks() { Rules.ResetBreaks(); update(); }
    void UpdateScrollBars(bool horizontal, bool vertical);
    int BodyHeight() const { return height() - headerHeight_; }

    // The cell of one character of the font, as "A" measures.
    int CharWidth() const;
    int CharHeight() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool BreakKey(const QKeyEvent& event);
    bool ColumnKey(const QKeyEvent& event);
    void MoveCaret(int position);
    // Scrolls so that the character positions first..last are in view.
    void ShowPositions(int first, int last);
    void PaintHeader(class QPainter& painter);
    void PaintBody(class QPainter& painter);

    int headerHeight_ = 30;
    int horzOffset_ = 0;
    int vertOffset_ = 0;
    int activeColumn_ = 0;
    int caret_ = 1;
};

} // namespace vornal
