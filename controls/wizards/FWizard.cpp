/*
 * Implements the wizard base: an info strip on top, a stack of pages in the middle, and Previous,
 * Next and Cancel at the bottom. Page numbers count from 1 and map to Pages1's index plus one. A
 * page counts as enabled while its widget lacks WA_Disabled, and Next, Previous, the step numbers
 * and the Finish caption all skip disabled pages. A move runs PageChanging, switches the page,
 * runs PageChanged, and then updates the buttons, the caption and the focus. Each show restarts at
 * page 1.
 */
#include "FWizard.h"

#include "EventGuard.h"
#include "dsTranslate.h"

#include <algorithm>

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace vornal {

namespace {

QString WizardText(const char* Text)
{
    // Every button caption and caption word passes through TranslateString here before it is
    // shown.
    return TranslateString(QString::fromLatin1(Text));
}

} // namespace

TWizardForm::TWizardForm(QWidget* parent) : QDialog(parent)
{
    resize(666, 452);

    Panel1 = new QWidget;
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(25);
    lblInfo = new QLabel;
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The strip is painted in the inactive highlight colours, and autoFillBackground is needed for
    // that background to show behind the text.
    lblInfo->setAutoFillBackground(true);
    QPalette info = lblInfo->palette();
    info.setColor(QPalette::Window, info.color(QPalette::Inactive, QPalette::Highlight));
    info.setColor(QPalette::WindowText, info.color(QPalette::Inactive, QPalette::HighlightedText));
    lblInfo->setPalette(info);
    auto* top = new QHBoxLayout(Panel1);
    top->setContentsMargins(4, 4, 4, 4);
    top->addWidget(lblInfo);

    Pages1 = new QStackedWidget;
    Pages1->setObjectName(QStringLiteral("Pages1"));
    // Pages1 takes Tab focus so that FocusPages has somewhere to put focus when a page has no
    // focusable control.
    Pages1->setFocusPolicy(Qt::TabFocus);
    tabStartPage = AddPage(QStringLiteral("tabStartPage"));

    Panel2 = new QWidget;
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(55);
    auto* bevel = new QFrame;
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    btnPrevious = new QPushButton(QStringLiteral("< ") + WizardText(wizard_texts::SPrevious));
    btnPrevious->setObjectName(QStringLiteral("btnPrevious"));
    btnNext = new QPushButton(WizardText(wizard_texts::SNext) + QStringLiteral(" >"));
    btnNext->setObjectName(QStringLiteral("btnNext"));
    btnCancel = new QPushButton(WizardText(wizard_texts::SCancel));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // With auto-default off, Enter does not press a button just because it has focus.
    for (auto* button : {btnPrevious, btnNext, btnCancel})
        button->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnPrevious);
    buttons->addWidget(btnNext);
    buttons->addSpacing(8);
    buttons->addWidget(btnCancel);
    auto* bottom = new QVBoxLayout(Panel2);
    bottom->setContentsMargins(8, 0, 8, 8);
    bottom->addWidget(bevel);
    bottom->addStretch(1);
    bottom->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(Pages1, 1);
    layout->addWidget(Panel2);

    connect(btnNext, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnNextClick(); }); });
    // On the last page Next's letter finishes too, rather than typing into the focused field.
    nextKey_ = new QShortcut(QKeySequence::mnemonic(WizardText(wizard_texts::SNext)), this);
    // The shortcut starts disabled, and UpdateButtons enables it only while Next reads Finish.
    // QKeySequence::mnemonic takes the Alt key from the ampersand in the text: "&Next" gives
    // Alt+N.
    nextKey_->setEnabled(false);
    connect(nextKey_, &QShortcut::activated, btnNext, &QPushButton::click);
    connect(btnPrevious, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnPreviousClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnCancelClick(); }); });
}

QWidget* TWizardForm::AddPage(const QString& Name)
{
    auto* page = new QWidget;
    page->setObjectName(Name);
    // The page is appended to the stack, so its number is the count after adding. The start page,
    // added in the constructor, is page 1.
    Pages1->addWidget(page);
    return page;
}

int TWizardForm::GetPageNo() const
{
    // Stack index 0 is page 1. An empty stack has currentIndex -1 and so gives page 0.
    return Pages1->currentIndex() + 1;
}

int TWizardForm::GetPageCount() const
{
    return Pages1->count();
}

bool TWizardForm::PageEnabled(int PageNo) const
{
    // widget() returns null for an index out of range, so page 0 or a number past the count reads
    // as disabled.
    const QWidget* page = Pages1->widget(PageNo - 1);
    return page && !page->testAttribute(Qt::WA_Disabled);
}

int TWizardForm::GetStepNo() const
{
    // Example: four pages, page 2 disabled, page 3 active. The loop counts 1 at page 1, skips page
    // 2 and returns 2 at page 3. GetStepCount gives 3, so the caption reads "step 2 of 3".
    int step = 0;
    for (int page = 1; page <= GetPageCount(); ++page) {
        if (!PageEnabled(page))
            continue;
        ++step;
        if (page == GetPageNo())
            return step;
    }
    return step;
}

int TWizardForm::GetStepCount() const
{
    int count = 0;
    for (int page = 1; page <= GetPageCount(); ++page)
        count += PageEnabled(page) ? 1 : 0;
    return count;
}

int TWizardForm::GetNextPage()
{
    // The scan starts just past the active page. On the last enabled page it returns 0, and Next
    // turns into Finish.
    for (int page = GetPageNo() + 1; page <= GetPageCount(); ++page)
        if (PageEnabled(page))
            return page;
    return 0;
}

int TWizardForm::GetPriorPage()
{
    for (int page = GetPageNo() - 1; page >= 1; --page)
        if (PageEnabled(page))
            return page;
    return 0;
}

QWidget* TWizardForm::OrderTabs()
{
    QWidget* page = Pages1->currentWidget();
    if (!page)
        return nullptr;
    // Activating the layout first gives the controls their final positions, which the sorting
    // below reads.
    if (page->layout())
        page->layout()->activate();
    QList<QWidget*> controls;
    // findChildren searches recursively, so controls in nested containers count. Controls that
    // hand their focus to a proxy, or that are hidden relative to the page, are left out.
    for (QWidget* w : page->findChildren<QWidget*>())
        if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isVisibleTo(page))
            controls.append(w);
    // Top to bottom, and left to right along a row.
    constexpr int rowSlack = 10;
    const auto at = [page](const QWidget* w) { return w->mapTo(page, QPoint(0, 0)); };
    std::stable_sort(controls.begin(), controls.end(), [&](QWidget* a, QWidget* b) { return at(a).y() < at(b).y(); });
    QList<QWidget*> ordered;
    // Rows gather greedily from the topmost remaining control: any control within rowSlack pixels
    // below it joins its row. With tops at 10, 15 and 30, the first two share a row (15 ≤ 20) and
    // 30 starts the next. Each row is then sorted by x.
    for (qsizetype first = 0; first < controls.size();) {
        qsizetype end = first + 1;
        while (end < controls.size() && at(controls[end]).y() <= at(controls[first]).y() + rowSlack)
            ++end;
        QList<QWidget*> row = controls.mid(first, end - first);
        std::stable_sort(row.begin(), row.end(), [&](QWidget* a, QWidget* b) { return at(a).x() < at(b).x(); });
        ordered.append(row);
        first = end;
    }
    QWidget* first = nullptr;
    // Disabled controls keep their place in the chain, but only an enabled one can be the control
    // returned for focus.
    for (QWidget* w : ordered)
        if (!first && w->isEnabled())
            first = w;
    // The buttons close the chain, so Tab goes from the page's last control to Previous, Next and
    // Cancel.
    ordered.append({btnPrevious, btnNext, btnCancel});
    for (qsizetype i = 1; i < ordered.size(); ++i)
        setTabOrder(ordered[i - 1], ordered[i]);
    return first;
}

void TWizardForm::FocusPages()
{
    QWidget* page = Pages1->currentWidget();
    // The stack takes focus first, so a page with no enabled control still ends with focus on the
    // pages.
    Pages1->setFocus();
    if (!page)
        return;
    if (QWidget* first = OrderTabs())
        first->setFocus(Qt::TabFocusReason);
}

void TWizardForm::UpdateCaption()
{
    // baseCaption_ is the title kept at the first show. A title "Xml import wizard" becomes "Xml
    // import wizard (step 1 of 2)", and the suffix does not pile up.
    setWindowTitle(baseCaption_ + QStringLiteral(" (") + WizardText(wizard_texts::SStep) + QLatin1Char(' ') +
                   QString::number(GetStepNo()) + QLatin1Char(' ') + WizardText(wizard_texts::SOf) +
                   QLatin1Char(' ') + QString::number(GetStepCount()) + QLatin1Char(')'));
}

void TWizardForm::UpdateButtons()
{
    btnPrevious->setEnabled(GetPriorPage() != 0);
    // The button text and nextKey_ use the same test: no enabled page ahead means Finish.
    btnNext->setText(GetNextPage() != 0 ? WizardText(wizard_texts::SNext) + QStringLiteral(" >")
                                        : WizardText(wizard_texts::SFinish));
    nextKey_->setEnabled(GetNextPage() == 0);
}

void TWizardForm::PageChanging(int, int, bool) {}

void TWizardForm::PageChanged(int, int, bool) {}

void TWizardForm::InitWizard() {}

void TWizardForm::Finish()
{
    // This ends the modal loop with the result the caller checks. Descendants override it to do
    // their own work and then call it.
    done(QDialog::Accepted);
}

void TWizardForm::Cancel()
{
    done(QDialog::Rejected);
}

bool TWizardForm::CanGoNext()
{
    return true;
}

void TWizardForm::MoveTo(int OldPage, int NewPage, bool Forward)
{
    // PageChanging runs while the old page still shows, so a throw there leaves the wizard where
    // it was.
    PageChanging(OldPage, NewPage, Forward);
    Pages1->setCurrentIndex(NewPage - 1);
    // When PageChanged throws, the new page stays active. The buttons and caption are updated for
    // it before the rethrow, and focus is left alone.
    try {
        PageChanged(OldPage, NewPage, Forward);
    } catch (...) {
        UpdateButtons();
        UpdateCaption();
        throw;
    }
    UpdateButtons();
    UpdateCaption();
    FocusPages();
}

void TWizardForm::btnNextClick()
{
    // CanGoNext can veto both moving on and finishing.
    if (!CanGoNext())
        return;
    const int next = GetNextPage();
    if (next == 0)
        Finish();
    else
        MoveTo(GetPageNo(), next, true);
}

void TWizardForm::btnPreviousClick()
{
    const int prior = GetPriorPage();
    if (prior != 0)
        MoveTo(GetPageNo(), prior, false);
}

void TWizardForm::btnCancelClick()
{
    Cancel();
}

void TWizardForm::reject()
{
    // Escape and the close box come here instead of QDialog's own reject, so an overridden Cancel
    // runs for them too.
    RunGuarded([this] { Cancel(); });
}

void TWizardForm::FormShow()
{
    // The title is captured only once, so showing the dialog again does not nest step suffixes.
    if (!captionKept_) {
        baseCaption_ = windowTitle();
        captionKept_ = true;
    }
    // The buttons and caption are set before InitWizard. PageChanged(0, 1, true) then lets
    // descendants prepare page 1 as they would after a move.
    Pages1->setCurrentIndex(0);
    UpdateButtons();
    UpdateCaption();
    InitWizard();
    PageChanged(0, 1, true);
    FocusPages();
}

void TWizardForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored. They do not restart the wizard.
    if (event->spontaneous())
        return;
    RunGuarded([this] { FormShow(); });
    // Every override cursor still pushed is popped, however many there are, so the wizard shows
    // the normal cursor.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

QPushButton* TWizardForm::PageButton(const char* Name, const char* Caption)
{
    // The caption is used as given, without the translation that WizardText applies.
    auto* button = new QPushButton(QString::fromLatin1(Caption));
    button->setObjectName(QString::fromLatin1(Name));
    button->setAutoDefault(false);
    return button;
}

} // namespace vornal
