/*
 * Fake dashboard items and a fake frame for the designer tests, with their registration. The items
 * publish Text and OpenError as properties, and opening throws OpenError when it is set. The frame
 * shows Text in a centred label and counts item changes, project changes and exports.
 * RegisterFakes registers three item classes but binds only TFakeItem to TFakeFrame and to an
 * editor whose answer is the EditorAnswer flag.
 */
#include "DesignerTestSupport.h"

#include "ClassDescription.h"
#include "DashboardWizards.h"
#include "Exception.h"

#include <QMenu>

namespace vornal::test {

const TClassInfo& TFakeItem::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TFakeItem>(
        [](TPropertyBuilder<TFakeItem>& p) {
            p.String("Text", &TFakeItem::Text);
            p.String("OpenError", &TFakeItem::OpenError);
        });
    return info;
}

const TClassInfo& TDerivedFakeItem::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TDerivedFakeItem>();
    return info;
}

const TClassInfo& TUnboundItem::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TUnboundItem>();
    return info;
}

void TFakeItem::Open()
{
    // Counted before the check, so a failing open is counted too.
    ++Opens;
    if (!OpenError.isEmpty())
        throw Exception(OpenError);
}

TFakeFrame::TFakeFrame(QWidget* parent) : TDashboardFrame(parent)
{
    View = new QLabel;
    View->setAlignment(Qt::AlignCenter);
    SetView(View);
}

void TFakeFrame::ItemChanged(TDashboardItem* Item)
{
    ++ItemChanges;
    // Assumes the item is a TFakeItem or derived from it.
    View->setText(static_cast<TFakeItem*>(Item)->Text);
}

void TFakeFrame::ProjectChanged(TDashboardProject*)
{
    ++ProjectChanges;
}

void TFakeFrame::AddMenuItems(QMenu* Menu)
{
    connect(Menu->addAction(QStringLiteral("E&xport")), &QAction::triggered, this, [this] { ++Exports; });
}

void RegisterFakes()
{
    RegisterDashboardItem(TFakeItem::StaticClassInfo(), QStringLiteral("Fake"), QString(), 0);
    RegisterDashboardItem(TDerivedFakeItem::StaticClassInfo(), QStringLiteral("Derived"), QString(), 0);
    RegisterDashboardItem(TUnboundItem::StaticClassInfo(), QStringLiteral("Unbound"), QString(), 0);
    auto editor = [](TDashboardItem* item) {
        ++EditorRuns;
        // Every call is counted; only an accepted edit of an unnamed item names it, using the
        // lowest ItemN its owner does not yet hold.
        if (EditorAnswer && item->Name().isEmpty()) {
            // The first free name, as a wizard gives it.
            for (int i = 1;; ++i) {
                const QString name = QStringLiteral("Item%1").arg(i);
                if (!item->Owner() || !item->Owner()->FindComponent(name)) {
                    item->SetName(name);
                    if (item->Caption().isEmpty())
                        item->SetCaption(QStringLiteral("Item %1").arg(i));
                    break;
                }
            }
        }
        return EditorAnswer;
    };
    desktop::RegisterDashboardWizard<TFakeItem, TFakeFrame>(editor);
}

} // namespace vornal::test
