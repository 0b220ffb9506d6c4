/*
 * Edits the chart kinds: bar and horizontal bar through one template, line directly, and all three
 * through EditChart. EditChart loads the query and chart settings and hands the wizard copies of
 * the item's series. On OK it builds complete new series from the wizard's list before replacing
 * the item's own. Each wizard's EditSeries hook opens the series editor for the kind's own series
 * class.
 */
#include "ItemEditors.h"

#include "DashboardBar.h"
#include "DashboardHBar.h"
#include "DashboardLine.h"
#include "FEditSeries.h"
#include "FWizardHBar.h"
#include "ItemEditorCopies.h"

#include <QCheckBox>
#include <QLineEdit>

#include <memory>
#include <vector>

namespace vornal::desktop {

template <class S>
bool TItemEditors::EditSeries(TDashboardChartSeries* Series, TDataSet* Data)
{
    // A series of another class throws EInvalidCast before the form is built.
    auto* series = dynamic_cast<S*>(Series);
    if (!series)
        throw EInvalidCast();
    TEditSeriesForm form(dialogParent_);
    form.SetDataSet(Data);
    form.LoadSeries(series);
    return Confirmed(form);
}

bool TItemEditors::EditChart(TDashboardChart& Item, TChartWizardForm& Wizard, const std::function<void()>& Store)
{
    LoadQuery(Wizard, Item);
    Wizard.SetChart(&Item);
    Wizard.cbLegend->setChecked(Item.Legend());
    Wizard.eXLabel->setText(Item.XLabel());
    Wizard.eYLabel->setText(Item.YLabel());
    Wizard.cb3D->setChecked(Item.View3D());
    Wizard.eLegendStyle->SetOrdinal(Item.LegendTextStyle());
    // The copies remember by their tag which series they came from, so that
    // the series coming back keep the names they were written with.
    QStringList origins;
    for (TDashboardChartSeries* series : Item.Series()) {
        // The copies go to the wizard's series owner, while the item keeps its own series until
        // OK.
        TDashboardChartSeries* copy = Item.CreateSeries(Wizard.SeriesOwner());
        copy->Assign(series);
        // Worked through: the first copy is named Series1, origins[0] holds the original's name,
        // say Sales, and its tag is 1, so tag n always points at origins[n-1].
        copy->SetName(QStringLiteral("Series%1").arg(origins.size() + 1));
        origins.append(series->Name());
        copy->SetTag(origins.size());
        Wizard.AddSeriesEntry(copy);
    }
    if (!Confirmed(Wizard))
        return false;

    // The new series, whole, before anything of the item changes.
    std::vector<std::unique_ptr<TDashboardChartSeries>> fresh;
    QStringList names;
    for (int row = 0; row < Wizard.SeriesCount(); ++row) {
        const TDashboardChartSeries* entry = Wizard.SeriesAt(row);
        // Each new series stays in a unique_ptr until it is added, so if creating or assigning one
        // throws, those made so far are deleted and the item is unchanged.
        fresh.emplace_back(Item.CreateSeries(&Item));
        fresh.back()->Assign(entry);
        // A tag of 0 or past the origins marks an entry that did not come from a copy; it gets no
        // name to restore.
        names.append(entry->Tag() > 0 && entry->Tag() <= origins.size() ? origins.at(entry->Tag() - 1) : QString());
    }
    StoreQuery(Wizard, Item);
    Item.SetLegend(Wizard.cbLegend->isChecked());
    Item.SetXLabel(Wizard.eXLabel->text());
    Item.SetYLabel(Wizard.eYLabel->text());
    // Store runs between the labels and View3D, so the kind's own values land among the common
    // ones.
    Store();
    Item.SetView3D(Wizard.cb3D->isChecked());
    Item.SetLegendTextStyle(TLegendTextStyle(Wizard.eLegendStyle->Ordinal()));
    // Cleared only now that every new series exists.
    Item.ClearSeries();
    for (size_t i = 0; i < fresh.size(); ++i) {
        TDashboardChartSeries* series = fresh[i].release();
        Item.AddSeries(series);
        const QString& name = names.at(qsizetype(i));
        // A remembered name is restored only when the item has no component of that name yet;
        // otherwise the series keeps the name it was created with.
        if (!name.isEmpty() && !Item.FindComponent(name))
            series->SetName(name);
    }
    return true;
}

template <class TItem, class TSeries, class TWizard>
bool TItemEditors::EditBarChart(TDashboardItem* Item, const QString& Caption)
{
    TItem& item = ItemAs<TItem>(Item);
    TWizard wizard(dialogParent_);
    wizard.setWindowTitle(Caption);
    // Binds the series editor to this kind's series class, so a series of another class throws
    // EInvalidCast.
    wizard.EditSeries = [this](TDashboardChartSeries* series, TDataSet* data) { return EditSeries<TSeries>(series, data); };
    wizard.cbColorEach->setChecked(item.ColorEach());
    wizard.eStack->SetOrdinal(item.Stack());
    // Store reads the bar controls through references to item and wizard, which live until
    // EditChart returns.
    return EditChart(item, wizard, [&] {
        item.SetColorEach(wizard.cbColorEach->isChecked());
        item.SetStack(TMultiBar(wizard.eStack->Ordinal()));
    });
}

bool TItemEditors::EditBar(TDashboardItem* Item)
{
    return EditBarChart<TDashboardBar, TDashboardBarSeries, TBarWizardForm>(Item, QStringLiteral("Bar chart wizard"));
}

bool TItemEditors::EditHBar(TDashboardItem* Item)
{
    return EditBarChart<TDashboardHBar, TDashboardHBarSeries, THBarWizardForm>(
        Item, QStringLiteral("Horizontal bar chart wizard"));
}

bool TItemEditors::EditLine(TDashboardItem* Item)
{
    TDashboardLine& item = ItemAs<TDashboardLine>(Item);
    TChartWizardForm wizard(dialogParent_);
    wizard.setWindowTitle(QStringLiteral("Line chart wizard"));
    wizard.EditSeries = [this](TDashboardChartSeries* series, TDataSet* data) {
        return EditSeries<TDashboardLineSeries>(series, data);
    };
    // A line chart has no values of its own to store.
    return EditChart(item, wizard, [] {});
}

} // namespace vornal::desktop
