/*
 * Shows a dashboard project on a web page. TDashboard wraps a Region, making its own 1000x1000 one
 * when none is given, and each TDashboardPanel adds a region holding caption, error and
 * description labels at the top, with the item's frame below them. OpenProject sets the order:
 * panels moved, project adopted, databases connected, each panel's view built, frames told of the
 * project, then panels shifted below the page header. The label heights decide the frame's bounds,
 * so error and description changes go through MoveFrame or PlaceFrame, and PlaceFrame redraws the
 * frame when its bounds changed.
 */
#include "WebDashboards.h"

#include "ClassRegistry.h"
#include "DashboardFile.h"
#include "DashboardDatabases.h"
#include "DashboardDataset.h"
#include "DashboardItem.h"
#include "DashboardProject.h"
#include "DashboardServerSettings.h"
#include "LabelHeight.h"
#include "TextPlaceholders.h"
#include "WebStyle.h"
#include "WebUtils.h"

#include <algorithm>

namespace vornal::web {

namespace {

// The start height of every label made by topLabel, and the least room ShowError allows the error
// label.
constexpr int kLabelHeight = 20; // a label of one line
constexpr int kFrameGap = 3;     // between the labels and the frame

// A one-line label across the region's whole width at its top; callers then set its top, colours
// and visibility.
Label* topLabel(Region& region, const QColor& background)
{
    auto* label = region.add<Label>();
    label->setBounds(0, 0, region.width(), kLabelHeight);
    label->setAlign(Align::Top);
    label->setColor(background);
    // A size of its own: the text is measured with it.
    label->setFont(PageFont(10));
    return label;
}

} // namespace

const TClassInfo& TDashboard::StaticClassInfo()
{
    // Built once on the first call; the empty builder adds no properties of TDashboard's own.
    static const TClassInfo info = DescribeClass<TDashboard>([](TPropertyBuilder<TDashboard>&) {});
    return info;
}

// Delegates with no view, so the other constructor makes one.
TDashboard::TDashboard(TComponent* owner) : TDashboard(nullptr, owner) {}

// A given view is only referred to; without one the dashboard owns a 1000x1000 region, so its
// panels always find a parent to add their regions to.
TDashboard::TDashboard(Region* view, TComponent* owner) : TDashboardBase(owner), view_(view)
{
    if (!view_) {
        ownView_ = std::make_unique<Region>();
        view_ = ownView_.get();
        view_->setBounds(0, 0, 1000, 1000);
    }
}

TDashboard::~TDashboard()
{
    // The frames refer to the items: they go first, while everything is alive.
    ReleaseViews();
}

// Position and size are those of the view region itself.
int TDashboard::Left() const { return view_->left(); }
void TDashboard::SetLeft(int v) { view_->setLeft(v); }
int TDashboard::Top() const { return view_->top(); }
void TDashboard::SetTop(int v) { view_->setTop(v); }
int TDashboard::Width() const { return view_->width(); }
void TDashboard::SetWidth(int v) { view_->setWidth(v); }
int TDashboard::Height() const { return view_->height(); }
void TDashboard::SetHeight(int v) { view_->setHeight(v); }

// Example: a 1000x1000 view with a panel at left 800, width 300, top 50, height 200 gives
// 1100x1000.
QSize TDashboard::PanelsExtent() const
{
    QSize extent(Width(), Height());
    for (TDashboardPanel* panel : WebPanels())
        extent = extent.expandedTo(QSize(panel->Left() + panel->Width(), panel->Top() + panel->Height()));
    return extent;
}

std::vector<TDashboardPanel*> TDashboard::WebPanels() const
{
    std::vector<TDashboardPanel*> panels;
    // Panels of other TDashboardPanelBase classes fail the cast and are left out.
    for (TDashboardPanelBase* panel : Panels())
        if (auto* web = dynamic_cast<TDashboardPanel*>(panel))
            panels.push_back(web);
    return panels;
}

TProjectOpenResult TDashboard::OpenProject()
{
    TProjectOpenResult result;
    // Databases are connected before the items get the project and before BuildView opens them, so
    // a failed connection is known when each panel is built and ShowDatabaseError can put its
    // message there.
    MovePanelsOntoCanvas();
    result.ProjectMissing = !AdoptProject();
    ConnectDatabases(result.DatabaseErrors);
    AssignProjectToItems();
    for (TDashboardPanel* panel : WebPanels()) {
        panel->BuildView();
        ShowDatabaseError(*panel, result.DatabaseErrors);
    }
    NotifyProjectChanged();
    // Comes after the views exist, since SetTop moves the view and does nothing on a panel without
    // one; a panel at top 10 ends at 75.
    for (TDashboardPanel* panel : WebPanels())
        panel->SetTop(panel->Top() + HeaderHeight);
    // A database that failed to connect is tried again at the next refresh.
    for (const TDatabaseError& error : result.DatabaseErrors)
        if (TDashboardDatabase* database = Project()->Databases()->FindDatabase(error.DatabaseName))
            database->SetReconnectPending(true);
    return result;
}

// An item of a database that failed to connect opens empty without error: its
// panel shows the connection's message instead.
void TDashboard::ShowDatabaseError(TDashboardPanel& panel, const std::vector<TDatabaseError>& errors)
{
    auto* item = dynamic_cast<TDashboardDataset*>(panel.Item());
    // Only dataset items have a database, and a panel that already shows its own open error keeps
    // that message.
    if (!item || !panel.OpenError().isEmpty())
        return;
    for (const TDatabaseError& error : errors)
        if (error.DatabaseName.compare(item->Database(), Qt::CaseInsensitive) == 0) {
            panel.ShowError(error.Message);
            panel.RedrawFrame();
            return;
        }
}

void TDashboard::NotifyProjectChanged()
{
    // Panels without a frame are skipped: those whose item class has no web binding, or whose view
    // was dropped.
    for (TDashboardPanel* panel : WebPanels())
        if (panel->frame())
            panel->frame()->ProjectChanged(Project());
}

void TDashboard::ReleaseDatabases()
{
    // Nothing to do before a project is adopted.
    if (!Project())
        return;
    TDashboardDatabases* databases = Project()->Databases();
    for (int i = 0; i < databases->Count(); ++i)
        databases->Items(i)->Release();
}

void TDashboard::ReleaseViews()
{
    for (TDashboardPanel* panel : WebPanels())
        panel->DropView();
}

void TDashboard::PanelReloaded(TDashboardPanelBase* panel)
{
    // Panels of other classes are ignored.
    auto* web = dynamic_cast<TDashboardPanel*>(panel);
    if (!web)
        return;
    // The error goes first, which may move the frame up before it is refreshed; a panel without a
    // frame only updates its description.
    web->ClearError();
    if (web->frame())
        web->frame()->ItemRefreshed();
    else
        web->UpdateDescription();
}

void TDashboard::PanelFailed(TDashboardPanelBase* panel, const QString& Message)
{
    auto* web = dynamic_cast<TDashboardPanel*>(panel);
    if (!web)
        return;
    // The error label is placed before ShowDescription and the redraw, so both see the frame at
    // its final bounds.
    web->ShowError(Message);
    web->ShowDescription();
    web->RedrawFrame();
}

void TDashboard::PanelVariablesChanged(TDashboardPanelBase* panel)
{
    if (auto* web = dynamic_cast<TDashboardPanel*>(panel))
        web->ShowDescription();
}

const TClassInfo& TDashboardPanel::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TDashboardPanel>([](TPropertyBuilder<TDashboardPanel>&) {});
    return info;
}

TDashboardPanel::TDashboardPanel(TComponent* owner) : TDashboardPanelBase(owner)
{
    auto* dashboard = dynamic_cast<TDashboard*>(owner);
    // Inside a TDashboard the panel's region is a child of the dashboard's view, removed again by
    // DropView; otherwise the panel owns a standalone region.
    if (dashboard && dashboard->view()) {
        view_ = dashboard->view()->add<Region>();
    } else {
        ownView_ = std::make_unique<Region>();
        view_ = ownView_.get();
    }
    view_->setBounds(0, 0, 300, 300);
    view_->setScrollBars(false);
    // The 1-pixel border is what LabelWidth subtracts and what FrameBounds keeps clear of.
    view_->setBorderWidth(1);
    view_->setBorderColor(QColor(0xc0, 0xc0, 0xc0));
    view_->setColor(Qt::white);
    topLabel_ = topLabel(*view_, kHighlightColor);
    topLabel_->font().color = kHighlightTextColor;
    topLabel_->font().bold = true;
    // The labels stack in this order: caption, a shown error, description.
    errorLabel_ = topLabel(*view_, QColor());
    errorLabel_->setTop(20);
    errorLabel_->font().color = Qt::red;
    errorLabel_->setScrolls(true);
    errorLabel_->setVisible(false);
    descriptionLabel_ = topLabel(*view_, kInfoColor);
    descriptionLabel_->setTextAlign(TextAlign::Center);
    descriptionLabel_->setVisible(false);
}

TDashboardPanel::~TDashboardPanel()
{
    DropView();
}

void TDashboardPanel::DropView()
{
    // A second call finds view_ null and does nothing.
    if (!view_)
        return;
    // An owned region is destroyed, a child region removed from its parent.
    if (ownView_)
        ownView_.reset();
    else if (Region* parent = view_->parent())
        parent->remove(view_);
    view_ = nullptr;
    // The labels and the frame lived in the view, so their pointers are cleared; ShowError,
    // ClearError, UpdateDescription, MoveFrame and BuildView then return early.
    topLabel_ = descriptionLabel_ = errorLabel_ = nullptr;
    frame_ = nullptr;
}

TDashboard* TDashboardPanel::WebDashboard() const
{
    return dynamic_cast<TDashboard*>(Dashboard());
}

// Without a view the geometry reads 0 and writes are ignored.
int TDashboardPanel::Left() const { return view_ ? view_->left() : 0; }
void TDashboardPanel::SetLeft(int v) { if (view_) view_->setLeft(v); }
int TDashboardPanel::Top() const { return view_ ? view_->top() : 0; }
void TDashboardPanel::SetTop(int v) { if (view_) view_->setTop(v); }
int TDashboardPanel::Width() const { return view_ ? view_->width() : 0; }
void TDashboardPanel::SetWidth(int v) { if (view_) view_->setWidth(v); }
int TDashboardPanel::Height() const { return view_ ? view_->height() : 0; }
void TDashboardPanel::SetHeight(int v) { if (view_) view_->setHeight(v); }

void TDashboardPanel::SetName(const QString& name)
{
    TDashboardPanelBase::SetName(name);
    NameView();
}

void TDashboardPanel::NameView()
{
    if (!view_)
        return;
    // Every control of a page needs a name of its own: the panel's name and a suffix.
    const QString base = Name();
    view_->setName(base);
    // An empty panel name leaves every child name empty; a panel named "Sales" gets
    // "SalesTopLabel", "SalesDescriptionLabel", "SalesErrorLabel" and "SalesFrame".
    topLabel_->setName(base.isEmpty() ? QString() : base + QStringLiteral("TopLabel"));
    descriptionLabel_->setName(base.isEmpty() ? QString() : base + QStringLiteral("DescriptionLabel"));
    errorLabel_->setName(base.isEmpty() ? QString() : base + QStringLiteral("ErrorLabel"));
    if (frame_)
        frame_->setName(base.isEmpty() ? QString() : base + QStringLiteral("Frame"));
}

void TDashboardPanel::ShowError(const QString& message)
{
    if (!errorLabel_)
        return;
    const QString text = ServerRelativePaths(message, GetServerFolder());
    errorLabel_->setText(text);
    // A long message takes at most the room below the caption, and scrolls there.
    const int room = std::max(kLabelHeight, view_->height() - topLabel_->height() - 2 * view_->borderWidth());
    // Example: a 300-high panel with a 20-high caption and border 1 gives room 278; a text needing
    // 400 is cut to 278 and scrolls.
    errorLabel_->setHeight(std::min(room, LabelTextHeight(text, errorLabel_->font(), LabelWidth(), kLabelHeight)));
    errorLabel_->setVisible(true);
    // Only moved, not redrawn: PanelFailed redraws the frame afterwards, and in BuildView the
    // frame is created later.
    MoveFrame();
}

void TDashboardPanel::ClearError()
{
    // With no error shown, the frame is neither moved nor redrawn.
    if (!errorLabel_ || !errorLabel_->isVisible())
        return;
    errorLabel_->setVisible(false);
    errorLabel_->setText(QString());
    PlaceFrame();
}

void TDashboardPanel::RedrawFrame()
{
    if (!frame_ || !frame_->item())
        return;
    // Exceptions from ItemChanged are swallowed, so a drawing failure does not replace the message
    // already in the error label.
    try {
        frame_->ItemChanged(frame_->item());
    } catch (const Exception&) {
        // the label shows the failure already
    }
}

int TDashboardPanel::LabelWidth() const
{
    // The labels fill the panel inside its border.
    return view_->width() - 2 * view_->borderWidth();
}

void TDashboardPanel::ApplyVariables(const std::vector<TVariableValue>& Values)
{
    // A panel outside a web dashboard ignores the values.
    if (TDashboard* dashboard = WebDashboard())
        dashboard->SetVariables(Values);
}

void TDashboardPanel::UpdateDescription()
{
    if (!descriptionLabel_)
        return;
    QString text = Item() ? Item()->Description()->Text().trimmed() : QString();
    TDashboardProject* project = Item() ? Item()->Project() : nullptr;
    // Variables are replaced only when the item belongs to a project; otherwise the trimmed text
    // is shown as it is.
    if (!text.isEmpty() && project)
        text = DescriptionText(text, *project->Variables());
    descriptionLabel_->setText(text);
    const bool shown = !text.isEmpty();
    descriptionLabel_->setVisible(shown);
    // Height 0 when hidden, so FrameBounds gives that room to the frame.
    descriptionLabel_->setHeight(shown ? LabelTextHeight(text, descriptionLabel_->font(), LabelWidth(), kLabelHeight) : 0);
    PlaceFrame();
}

void TDashboardPanel::ShowDescription()
{
    try {
        UpdateDescription();
    } catch (const Exception&) {
        // A variable that fails: the panel's error label says so when it is used.
    }
}

void TDashboardPanel::SetCaption(const QString& caption)
{
    // Does not move an existing frame; BuildView sets the caption before creating the frame, so
    // FrameBounds counts the new height.
    topLabel_->setText(caption);
    topLabel_->setHeight(LabelTextHeight(caption, topLabel_->font(), LabelWidth(), kLabelHeight));
}

QRect TDashboardPanel::FrameBounds() const
{
    // The labels stack at the top: caption, a shown error, description.
    const int error = errorLabel_->isVisible() ? errorLabel_->height() : 0;
    // Example: caption 20, description hidden (0), no error, gap 3 give top 23; a 300x300 panel
    // then gets a frame at (1,23) sized 298x276, inside its border.
    const int top = topLabel_->height() + descriptionLabel_->height() + error + kFrameGap;
    return QRect(1, top, view_->width() - 2, view_->height() - top - 1);
}

bool TDashboardPanel::MoveFrame()
{
    if (!frame_)
        return false;
    const QRect bounds = FrameBounds();
    // When the bounds are unchanged it returns false, so PlaceFrame skips the redraw.
    if (bounds == QRect(frame_->left(), frame_->top(), frame_->width(), frame_->height()))
        return false;
    frame_->setBounds(bounds.left(), bounds.top(), bounds.width(), bounds.height());
    return true;
}

void TDashboardPanel::PlaceFrame()
{
    // Drawn again at its new size.
    if (MoveFrame() && frame_->item())
        frame_->ItemChanged(frame_->item());
}

void TDashboardPanel::BuildView()
{
    if (!view_)
        return;
    try {
        SetCaption(Item() ? Item()->Caption() : QString());
        UpdateDescription();
        OpenItem();
        const QString openError = OpenError();
        // Shown first, so that the frame is made below it.
        if (!openError.isEmpty())
            ShowError(openError);
        if (Item()) {
            // Items whose class has no web binding get no frame, only the labels.
            if (const TWebDashboardClass* binding = FindWebDashboardClass(Item()->ClassInfo())) {
                if (frame_) {
                    // A frame from an earlier build is removed first, so a panel never holds two.
                    view_->remove(frame_);
                    frame_ = nullptr;
                }
                std::unique_ptr<TWebDashboardFrame> frame = binding->CreateFrame(*this, Name() + QStringLiteral("Frame"));
                const QRect bounds = FrameBounds();
                frame->setBounds(bounds.left(), bounds.top(), bounds.width(), bounds.height());
                // The view takes ownership; frame_ keeps only the pointer, cleared by DropView.
                frame_ = static_cast<TWebDashboardFrame*>(view_->adopt(std::move(frame)));
                frame_->BindItem(Item());
            }
        }
    } catch (const Exception& e) {
        // A failure anywhere leaves this panel partly built with the message shown; OpenProject
        // goes on with the next panel.
        ShowError(e.message());
    }
}

void RegisterWebDashboardClasses()
{
    RegisterClass<TDashboard>();
    RegisterClass<TDashboardPanel>();
}

QString ReadDashboardDescription(const QString& FileName)
{
    // Made without a view, so it owns a 1000x1000 region that goes with it at the end of this
    // function.
    TDashboard dashboard;
    ReadDashboardFile(dashboard, FileName, TProjectReading::Strict);
    return dashboard.Description();
}

} // namespace vornal::web
