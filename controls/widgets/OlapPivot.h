#pragma once
// The pivot widget over an OLAP control: the view as a grid with nested
// headers (+ and - on a header drill into or out of a member), a bar with a
// button per dimension (move it to the rows, the columns or the filter;
// filter its members), the measures shown, and totals on or off.
#include "OlapControl.h"

#include <QHash>
#include <QPair>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QTableWidget;
class QTextDocument;
class QToolButton;

namespace vornal {
class TFlowLayout;
}

namespace vornal::desktop {

class TOlapPivot : public QWidget {
    Q_OBJECT
public:
    explicit TOlapPivot(QWidget* parent = nullptr);
    ~TOlapPivot() override;

    olap::OlapControl& Control() { return control_; }
    QTableWidget* Grid() const { return grid_; }

    // The exported page of the current view as a document, for printing.
    std::unique_ptr<QTextDocument> ViewDocument() const;
    // Prints the view over pages through a print preview.
    void Print(int Options);

    // Drills the node of that header cell in or out; false when it has none.
    bool ToggleHeader(int Row, int Column);

private:
    void Refresh();
    void RebuildBar();
    void FillGrid(const olap::PivotResult& result);
    void ChangeLayout(const std::function<void(olap::PivotLayout&)>& change);
    QToolButton* DimensionButton(const QString& dimension);
    QToolButton* MeasureButton();

    olap::OlapControl control_;
    TFlowLayout* bar_ = nullptr;
    QCheckBox* totals_ = nullptr;
    QTableWidget* grid_ = nullptr;
    // Per header cell the node it drills: axis and member path.
    struct HeaderNode {
        olap::PivotAxis axis;
        QStringList path;
    };
    QHash<QPair<int, int>, HeaderNode> headerNodes_;
};

} // namespace vornal::desktop
