/*
 * Implements the panel as a raised frame whose vertical layout holds the title bar, an optional
 * red error label at index 1, the item's frame, and a trailing stretch. BuildView and Refresh load
 * the item and show either its frame or the failure; ShowReloaded and ShowFailure are the
 * follow-ups the dashboard also calls. While the panel is maximised, savedBounds_ holds the bounds
 * it returns to, and the position and size accessors read and write those instead of the widget.
 * The Options menu is built on first use and freed with each frame. Its entries run through a
 * queued connection because Delete can free the panel.
 */
#include "DashboardPanel.h"

#include "ActionGuard.h"
#include "ButtonLabel.h"
#include "DashboardCanvas.h"
#include "DashboardItem.h"
#include "DashboardWizards.h"
#include "FrmDashboard.h"
#include "WrappedLabel.h"
#include "dsMsgBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QShortcut>
#include <QVBoxLayout>

namespace vornal::desktop {

namespace {

// Stored as action data; a menu closed without a choice maps to 0, which matches no entry.
enum TOptionsEntry { EditEntry = 1, DeleteEntry = 2, PrintEntry = 3, MaximiseEntry = 4 };

} // namespace

const TClassInfo& TDashboardPanel::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TDashboardPanel>();
    return info;
}

// The panel starts without a parent widget; JoinCanvas, at the end, moves it onto the canvas when
// its owner is a desktop dashboard.
TDashboardPanel::TDashboardPanel(TComponent* owner) : QFrame(nullptr), TDashboardPanelBase(owner)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(2);
    setAutoFillBackground(true);
    // Tracking lets mouseMoveEvent see moves with no button pressed, so the resize cursor can
    // change at the edges.
    setMouseTracking(true);
    resize(300, 300);

    titleBar_ = new QWidget;
    titleBar_->setFixedHeight(25);
    titleBar_->setAutoFillBackground(true);
    titleBar_->setBackgroundRole(QPalette::Highlight);

    lblCaption_ = new QLabel(QStringLiteral(" Dashboard"));
    lblCaption_->setObjectName(QStringLiteral("lblCaption"));
    lblCaption_->setForegroundRole(QPalette::HighlightedText);
    lblCaption_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lblCaption_->setTextFormat(Qt::PlainText);
    lblCaption_->setContentsMargins(3, 0, 0, 0);
    QFont bold = lblCaption_->font();
    bold.setBold(true);
    lblCaption_->setFont(bold);
    lblCaption_->setCursor(Qt::SizeAllCursor);
    // With the filter, presses and moves on the caption drive move drags, and its resizes re-elide
    // the text.
    lblCaption_->installEventFilter(this);
    // The caption gives way to the buttons and is elided; its tooltip holds it whole.
    lblCaption_->setMinimumWidth(1);

    lblOptions_ = new TButtonLabel(QStringLiteral("Options"));
    lblOptions_->setObjectName(QStringLiteral("lblOptions"));
    lblOptions_->setFixedWidth(60);
    lblMaximise_ = new TButtonLabel(QStringLiteral("+"));
    lblMaximise_->setObjectName(QStringLiteral("lblMaximise"));
    lblMaximise_->setFixedWidth(20);
    QFont large = lblMaximise_->font();
    large.setPointSize(14);
    lblMaximise_->setFont(large);
    // Queued: a menu entry may free this panel, which must not happen inside
    // the label's own mouse handler.
    connect(lblOptions_, &TButtonLabel::clicked, this, [this] { RunGuarded([this] { ShowOptionsMenu(); }); },
            Qt::QueuedConnection);
    connect(lblMaximise_, &TButtonLabel::clicked, this, [this] { ToggleMaximise(); });
    // The same menu from the keyboard, while the panel or a control in it has the focus.
    setFocusPolicy(Qt::StrongFocus);
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)}) {
        auto* shortcut = new QShortcut(key, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] { RunGuarded([this] { ShowOptionsMenu(); }); },
                Qt::QueuedConnection);
    }

    auto* bar = new QHBoxLayout(titleBar_);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);
    bar->addWidget(lblCaption_, 1);
    bar->addWidget(lblOptions_);
    bar->addWidget(lblMaximise_);

    layout_ = new QVBoxLayout(this);
    // Children cover the inside, so these BorderWidth margins are the only strip where the panel's
    // own mouse handlers receive presses for resizing.
    layout_->setContentsMargins(BorderWidth, BorderWidth, BorderWidth, BorderWidth);
    layout_->setSpacing(0);
    layout_->addWidget(titleBar_);
    // Keeps the title bar at the top; a frame, stretched, takes all the room below it.
    layout_->addStretch(0);

    // Called last, so show() shows the finished panel.
    JoinCanvas();
}

TDashboardPanel::~TDashboardPanel()
{
    // This runs before the QFrame and TDashboardPanelBase destructors, so the frame goes while the
    // base part still exists.
    DestroyFrame();
}

void TDashboardPanel::JoinCanvas()
{
    // Reparenting only happens when the parent actually changes; setParent hides a widget, which
    // is why show() follows it.
    if (auto* dashboard = dynamic_cast<TDashboard*>(TDashboardPanelBase::Dashboard());
        dashboard && parentWidget() != dashboard->Canvas()) {
        setParent(dashboard->Canvas());
        show();
    }
}

void TDashboardPanel::SetParentComponent(TComponent* parent)
{
    // The owner can be set after construction, for example while a file is read, and the panel
    // joins the canvas then.
    TDashboardPanelBase::SetParentComponent(parent);
    JoinCanvas();
}

TDashboard* TDashboardPanel::Dashboard() const
{
    return dynamic_cast<TDashboard*>(TDashboardPanelBase::Dashboard());
}

int TDashboardPanel::Left() const
{
    // A maximised panel sitting at (0, 0) whose saved bounds start at (120, 40) returns 120.
    return savedBounds_ ? savedBounds_->x() : x();
}

void TDashboardPanel::SetLeft(int v)
{
    // moveLeft keeps the width, whereas setWidth keeps the left edge.
    if (savedBounds_)
        savedBounds_->moveLeft(v);
    else
        move(v, y());
}

int TDashboardPanel::Top() const
{
    return savedBounds_ ? savedBounds_->y() : y();
}

void TDashboardPanel::SetTop(int v)
{
    if (savedBounds_)
        savedBounds_->moveTop(v);
    else
        move(x(), v);
}

int TDashboardPanel::Width() const
{
    return savedBounds_ ? savedBounds_->width() : width();
}

void TDashboardPanel::SetWidth(int v)
{
    if (savedBounds_)
        savedBounds_->setWidth(v);
    else
        resize(v, height());
}

int TDashboardPanel::Height() const
{
    return savedBounds_ ? savedBounds_->height() : height();
}

void TDashboardPanel::SetHeight(int v)
{
    if (savedBounds_)
        savedBounds_->setHeight(v);
    else
        resize(width(), v);
}

QString TDashboardPanel::CaptionText() const
{
    return caption_;
}

void TDashboardPanel::SetCaptionText(const QString& Text)
{
    caption_ = Text;
    // Trimmed because captions carry a leading space, as in the default " Dashboard".
    lblCaption_->setToolTip(Text.trimmed());
    ElideCaption();
}

void TDashboardPanel::ElideCaption()
{
    // Using the contents rectangle leaves the label's margins out; the eventFilter re-runs this on
    // every resize of the label.
    const int room = lblCaption_->contentsRect().width();
    lblCaption_->setText(lblCaption_->fontMetrics().elidedText(caption_, Qt::ElideRight, room));
}

void TDashboardPanel::FreeErrorLabel()
{
    // Deleting the label also takes it out of the layout; deleting a null pointer does nothing.
    delete errorLabel_;
    errorLabel_ = nullptr;
}

void TDashboardPanel::ShowError(const QString& Message)
{
    FreeErrorLabel();
    // Wrapped also inside a long name or path, so that the whole message shows.
    errorLabel_ = new TWrappedLabel(Message);
    errorLabel_->setObjectName(QStringLiteral("ErrorLabel"));
    errorLabel_->setContentsMargins(2, 10, 2, 2);
    QPalette p = errorLabel_->palette();
    p.setColor(QPalette::WindowText, Qt::red);
    errorLabel_->setPalette(p);
    // Index 1 places the label directly under the title bar and above any frame.
    layout_->insertWidget(1, errorLabel_);
}

void TDashboardPanel::DestroyFrame()
{
    // The menu is freed with the frame because the frame may have added entries to it through
    // IFrameMenuProvider.
    delete optionsMenu_;
    optionsMenu_ = nullptr;
    delete frame_;
    frame_ = nullptr;
}

void TDashboardPanel::BuildView()
{
    // Any Exception, from opening the item or from building the frame, ends up in the panel
    // instead of propagating.
    try {
        FreeErrorLabel();
        TDashboardItem* item = Item();
        if (!item)
            return;
        SetCaptionText(item->Caption());
        OpenItem();
        // The error that OpenItem recorded is read before the frame is rebuilt, so a frame is made
        // even when opening failed.
        const QString openError = OpenError();
        DestroyFrame();
        if (const TDashboardWizard* entry = FindDashboardWizard(*item)) {
            frame_ = entry->FrameClass(this);
            // count() - 1 is the stretch, so with a title bar and a stretch the frame goes to
            // index 1; a stretch factor of 1 lets it take the room.
            layout_->insertWidget(layout_->count() - 1, frame_, 1);
            frame_->show();
            frame_->BindItem(item);
        }
        if (!openError.isEmpty())
            ShowError(openError);
    } catch (const Exception& e) {
        ShowError(e.message());
    }
}

void TDashboardPanel::ShowReloaded()
{
    FreeErrorLabel();
    // Without an item the problems are empty and nothing is shown.
    if (const QString problems = Item() ? Item()->ReadProblems() : QString(); !problems.isEmpty())
        ShowError(problems);
}

void TDashboardPanel::ShowFailure(const QString& Message)
{
    ShowError(Message);
    if (!frame_ || !frame_->Item())
        return;
    frame_->ShowDescription();
    try {
        // Redraws the frame from the item's current state; an exception here is dropped because
        // the message is already shown.
        frame_->ItemChanged(frame_->Item());
    } catch (const Exception&) {
        // the label shows the failure already
    }
}

void TDashboardPanel::Refresh()
{
    FreeErrorLabel();
    if (!Item())
        return;
    // The caption is updated before the reload, so it changes even when the reload fails.
    SetCaptionText(Item()->Caption());
    try {
        ReloadItem();
        ShowReloaded();
    } catch (const Exception& e) {
        ShowFailure(e.message());
    }
}

void TDashboardPanel::ToggleMaximise()
{
    TDashboard* dashboard = Dashboard();
    // Maximising needs the dashboard's viewport size; without a dashboard nothing changes.
    if (!savedBounds_) {
        if (!dashboard)
            return;
        savedBounds_ = geometry();
        // Fills the visible area starting at the canvas origin, then raises the panel above the
        // others.
        setGeometry(QRect(QPoint(0, 0), dashboard->viewport()->size()));
        lblMaximise_->setText(QStringLiteral("-"));
        raise();
    } else {
        // Copied out first because reset() empties savedBounds_.
        const QRect bounds = *savedBounds_;
        savedBounds_.reset();
        setGeometry(bounds);
        lblMaximise_->setText(QStringLiteral("+"));
    }
    // Either way the canvas is resized to fit the new geometry.
    if (dashboard)
        dashboard->Realign();
}

void TDashboardPanel::ShowOptionsMenu()
{
    if (!optionsMenu_) {
        optionsMenu_ = new QMenu(this);
        optionsMenu_->addAction(QStringLiteral("&Edit"))->setData(EditEntry);
        optionsMenu_->addAction(QStringLiteral("&Delete"))->setData(DeleteEntry);
        optionsMenu_->addSeparator();
        optionsMenu_->addAction(QStringLiteral("&Print"))->setData(PrintEntry);
        if (auto* provider = dynamic_cast<IFrameMenuProvider*>(frame_))
            provider->AddMenuItems(optionsMenu_);
        optionsMenu_->addSeparator();
        // Its text is set on every showing below, from the current maximised state.
        optionsMenu_->addAction(QString())->setData(MaximiseEntry);
    }
    optionsMenu_->actions().constLast()->setText(savedBounds_ ? QStringLiteral("&Restore") : QStringLiteral("&Maximise"));
    // exec blocks until the menu closes and opens just below the Options label.
    const QAction* chosen = optionsMenu_->exec(lblOptions_->mapToGlobal(QPoint(0, lblOptions_->height())));
    switch (chosen ? chosen->data().toInt() : 0) {
    case EditEntry:
        EditItem();
        break;
    case DeleteEntry:
        // DeletePanel frees the panel only with deleteLater, so this stays valid until the handler
        // returns.
        DeleteWithQuestion();
        break;
    case PrintEntry:
        PrintItem();
        break;
    case MaximiseEntry:
        ToggleMaximise();
        break;
    default:
        break;
    }
}

void TDashboardPanel::EditItem()
{
    TDashboardItem* item = Item();
    if (!item || !EditDashboardItem(item))
        return;
    SetCaptionText(u' ' + item->Caption());
    Refresh();
    TDashboard* dashboard = Dashboard();
    if (!dashboard)
        return;
    // Only items that affect filters make every frame hear of the project again.
    if (item->AffectsFilters())
        dashboard->NotifyProjectChanged();
    // Any edit the editor accepts marks the dashboard modified.
    dashboard->SetModified(true);
}

void TDashboardPanel::DeleteWithQuestion()
{
    // The question is asked only when the panel belongs to a desktop dashboard.
    if (TDashboard* dashboard = Dashboard(); dashboard && AskYesNo(QStringLiteral("Delete this dashboard?")))
        dashboard->DeletePanel(this);
}

void TDashboardPanel::PrintItem()
{
    if (frame_)
        frame_->Print();
}

void TDashboardPanel::Notification(TComponent* component, TOperation operation)
{
    // When its own item is being removed, the frame releases it before the base class handles the
    // notification.
    if (operation == TOperation::opRemove && component == Item() && frame_)
        frame_->ReleaseItem();
    TDashboardPanelBase::Notification(component, operation);
}

void TDashboardPanel::moveEvent(QMoveEvent* event)
{
    QFrame::moveEvent(event);
    // Skipped while dragging; EndDrag realigns once at the end of the drag.
    if (drag_ == TDrag::None)
        if (TDashboard* dashboard = Dashboard())
            dashboard->Realign();
}

void TDashboardPanel::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    if (drag_ == TDrag::None)
        if (TDashboard* dashboard = Dashboard())
            dashboard->Realign();
}

} // namespace vornal::desktop
