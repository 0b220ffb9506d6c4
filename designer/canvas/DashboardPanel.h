#pragma once
// The movable, resizable child window that shows one item through its
// display frame: a title bar with the item's caption (drag it to move the
// panel), an "Options" menu and a "+" label that maximises the panel; a red
// label for a failure. It writes no properties of its own beyond position
// and size, and its item as its only child.
#include "DashboardBase.h"

#include <QFrame>

#include <optional>

class QLabel;
class QMenu;
class QVBoxLayout;

namespace vornal::desktop {

class TButtonLabel;
class TDashboard;
class TDashboardFrame;

class TDashboardPanel : public QFrame, public TDashboardPanelBase {
    Q_OBJECT
    VORNAL_CLASS(TDashboardPanel, TDashboardPanelBase)

    // Owned by a desktop TDashboard, the panel becomes a visible child of its canvas.
    explicit TDashboardPanel(TComponent* owner = nullptr);
    ~TDashboardPanel() override;

    // The bounds as written: while maximised, those it returns to.
    int Left() const override;
    void SetLeft(int v) override;
    int Top() const override;
    void SetTop(int v) override;
    int Width() const override;
    void SetWidth(int v) override;
    int Height() const override;
    void SetHeight(int v) override;

    TDashboard* Dashboard() const;
    TDashboardFrame* Frame() const { return frame_; }
    QString CaptionText() const;
    // The failure shown in the panel; null when there is none.
    QLabel* ErrorLabel() const { return errorLabel_; }
    bool IsMaximised() const { return savedBounds_.has_value(); }

    // Opens the item and shows it through the first frame bound to its class;
    // a failure is shown in the panel, never raised.
    void BuildView();
    // Reloads the item; a failure is shown in the panel.
    void Refresh();
    // After the item reloaded: the problems met reading its data, or none.
    void ShowReloaded();
    // After the item failed to reload: the message, the frame drawn without
    // rows and the description with the variables' values.
    void ShowFailure(const QString& Message);
    void ShowError(const QString& Message);
    // Takes the failure shown in the panel away.
    void FreeErrorLabel();
    void DestroyFrame();

    // The title bar's "+" / "-".
    void ToggleMaximise();
    // The Options menu's entries.
    void EditItem();
    void DeleteWithQuestion();
    void PrintItem();

    void SetParentComponent(TComponent* parent) override;

protected:
    void Notification(TComponent* component, TOperation operation) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class TDrag { None, Move, Resize };
    // The edge around the panel by which it is resized.
    static constexpr int BorderWidth = 4;

    void JoinCanvas();
    void ShowOptionsMenu();
    // Shows Text in the title bar, elided to its room.
    void SetCaptionText(const QString& Text);
    void ElideCaption();
    Qt::Edges EdgesAt(const QPoint& pos) const;
    void BeginDrag(TDrag mode, const QPointF& globalPos, Qt::Edges edges);
    void DragTo(const QPointF& globalPos);
    void EndDrag();

    QVBoxLayout* layout_ = nullptr;
    QWidget* titleBar_ = nullptr;
    QLabel* lblCaption_ = nullptr;
    QString caption_ = QStringLiteral(" Dashboard");
    TButtonLabel* lblOptions_ = nullptr;
    TButtonLabel* lblMaximise_ = nullptr;
    TDashboardFrame* frame_ = nullptr;
    QLabel* errorLabel_ = nullptr;
    QMenu* optionsMenu_ = nullptr;
    std::optional<QRect> savedBounds_;

    TDrag drag_ = TDrag::None;
    Qt::Edges dragEdges_;
    QPointF dragStart_;
    QRect dragGeometry_;
};

} // namespace vornal::desktop
