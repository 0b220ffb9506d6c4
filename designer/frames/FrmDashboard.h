#pragma once
// Base of the display frame of an item kind: the item's description on top
// (variables between percent signs replaced), a bevel below it, and the
// kind's view filling the rest. A frame binds itself to its item's OnChange
// and redraws (ItemChanged) whenever the item reloads.
#include "DashboardInterfaces.h"

#include <QFrame>

class QLabel;
class QMenu;
class QPainter;
class QVBoxLayout;

namespace vornal {
class TDashboardItem;
class TDashboardProject;
} // namespace vornal

namespace vornal::desktop {

// A filter editor that paints itself onto a printed page.
class IFilterPrintable {
public:
    virtual void PrintTo(QPainter& Canvas, const QRect& Rect) = 0;

protected:
    ~IFilterPrintable() = default;
};

// A frame that adds its own entries to its panel's Options menu.
class IFrameMenuProvider {
public:
    virtual void AddMenuItems(QMenu* Menu) = 0;

protected:
    ~IFrameMenuProvider() = default;
};

class TDashboardFrame : public QFrame {
    Q_OBJECT
public:
    explicit TDashboardFrame(QWidget* parent = nullptr);
    // Unbinds the item's OnChange.
    ~TDashboardFrame() override;

    TDashboardItem* Item() const { return item_; }
    // Keeps the item, binds its OnChange, shows the description and draws.
    void BindItem(TDashboardItem* Item);
    // The item is being freed: forget it without touching it.
    void ReleaseItem();
    // The item's OnChange: description, then ItemChanged.
    void ItemChange(TDashboardItem* Sender);
    void UpdateDescription();
    // The same, keeping the last text when a variable fails.
    void ShowDescription();
    // Sets the variables through the dashboard that holds this frame's panel
    // (IDashboardHost::SetVariables); nothing when there is none.
    void ApplyVariables(const std::vector<TVariableValue>& Values);

    // The item's data changed: redraw.
    virtual void ItemChanged(TDashboardItem* Item);
    // Prints the item alone; frames that can be printed provide it.
    virtual void Print();
    // Paints the item into Rect of a printed page.
    virtual void PrintTo(QPainter& Canvas, const QRect& Rect);
    // The project's variables or databases may have changed.
    virtual void ProjectChanged(TDashboardProject* Project);

    QLabel* lblDescription = nullptr;
    QFrame* Bevel2 = nullptr;
    // The kind's view; null before SetView.
    QWidget* View() const { return view_; }

protected:
    // The kind's view, below the bevel, filling the rest of the frame.
    void SetView(QWidget* View);

private:
    // The dashboard that holds this frame's panel; null when there is none.
    IDashboardHost* Host() const;

    QVBoxLayout* layout_ = nullptr;
    QWidget* view_ = nullptr;
    TDashboardItem* item_ = nullptr;
};

} // namespace vornal::desktop
