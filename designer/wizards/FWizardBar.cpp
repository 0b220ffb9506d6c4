/*
 * Adds the stack mode and the colour-each option to the chart wizard's columns. Through
 * BeforePreviewSeries, both are passed into the settings that each preview is built from.
 */
#include "FWizardBar.h"

#include "ActionGuard.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vornal::desktop {

TBarWizardForm::TBarWizardForm(QWidget* parent) : TChartWizardForm(parent)
{
    lblMultiBar = new QLabel(QStringLiteral("&Stack:"));
    lblMultiBar->setObjectName(QStringLiteral("lblMultiBar"));
    eStack = new TOrdinalComboBox;
    eStack->setObjectName(QStringLiteral("eStack"));
    eStack->addItems({QStringLiteral("None"), QStringLiteral("Side"), QStringLiteral("Stacked"),
                      QStringLiteral("Stacked 100%"), QStringLiteral("Side all")});
    // The entries are addressed by ordinal rather than by row, so the default is set through
    // SetOrdinal.
    eStack->SetOrdinal(mbSide);
    lblMultiBar->setBuddy(eStack);
    SeriesColumn()->addWidget(lblMultiBar);
    SeriesColumn()->addWidget(eStack);

    cbColorEach = new QCheckBox(QStringLiteral("Color &each"));
    cbColorEach->setObjectName(QStringLiteral("cbColorEach"));
    OptionsColumn()->addRow(cbColorEach);

    // Each change redraws the preview inside RunGuarded, as the base wizard's own option controls
    // do.
    auto preview = [this] { RunGuarded([this] { PreviewChart(); }); };
    connect(eStack, &QComboBox::currentIndexChanged, this, preview);
    connect(cbColorEach, &QCheckBox::toggled, this, preview);
}

void TBarWizardForm::BeforePreviewSeries(ChartItemSettings& Settings)
{
    Settings.colorEach = cbColorEach->isChecked();
    Settings.stack = eStack->Ordinal();
}

} // namespace vornal::desktop
