#pragma once
// The base of every multi-page wizard: one page at a time, Previous and Next,
// Next turning into Finish on the last enabled page, disabled pages skipped,
// and the step among the enabled pages in the caption. Descendants add pages
// with AddPage and override the hooks; shown modally, read back on OK.
#include <QDialog>

class QLabel;
class QPushButton;
class QShortcut;
class QStackedWidget;

namespace vornal {

class TWizardForm : public QDialog {
    Q_OBJECT
public:
    explicit TWizardForm(QWidget* parent = nullptr);

    QWidget* Panel1 = nullptr;
    QLabel* lblInfo = nullptr;
    QStackedWidget* Pages1 = nullptr;
    QWidget* tabStartPage = nullptr;
    QWidget* Panel2 = nullptr;
    QPushButton* btnPrevious = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnCancel = nullptr;

    // A new empty page after the last one, named Name; a page is enabled
    // while its widget is.
    QWidget* AddPage(const QString& Name);

    // Pages count from 1; 0 stands for none.
    int GetPageNo() const;
    int GetPageCount() const;
    // The active page's place among the enabled pages (their count when it
    // is not among them), and their count.
    int GetStepNo() const;
    int GetStepCount() const;
    // Focuses the first control of the active page; the page itself when it
    // has none.
    void FocusPages();

    // The handlers of the three buttons and of showing; the buttons run them
    // inside the error border, so an error raised by a hook keeps the page.
    void btnNextClick();
    void btnPreviousClick();
    void btnCancelClick();
    // Run on showing; descendants call the base first.
    virtual void FormShow();

    // Escape and the window's close box cancel through Cancel.
    void reject() override;

protected:
    virtual void UpdateCaption();
    virtual void UpdateButtons();
    virtual void PageChanging(int OldPage, int NewPage, bool Forward);
    virtual void PageChanged(int OldPage, int NewPage, bool Forward);
    virtual void InitWizard();
    virtual void Finish();
    virtual void Cancel();
    virtual bool CanGoNext();
    // The nearest enabled page after (before) the active one; 0 when none.
    virtual int GetNextPage();
    virtual int GetPriorPage();

    void showEvent(QShowEvent* event) override;

    // A named button for a page that Enter does not press.
    static QPushButton* PageButton(const char* Name, const char* Caption);

    void MoveTo(int OldPage, int NewPage, bool Forward);

private:
    bool PageEnabled(int PageNo) const;
    // The active page's controls in the tab order from top to bottom, then the
    // buttons; the first enabled control, null when none.
    QWidget* OrderTabs();

    QShortcut* nextKey_ = nullptr;
    QString baseCaption_;
    bool captionKept_ = false;
};

// The translatable words of the wizard.
namespace wizard_texts {
inline constexpr const char* SPrevious = "&Previous";
inline constexpr const char* SNext = "&Next";
inline constexpr const char* SCancel = "&Cancel";
inline constexpr const char* SFinish = "&Finish";
inline constexpr const char* SStep = "step";
inline constexpr const char* SOf = "of";
} // namespace wizard_texts

} // namespace vornal
