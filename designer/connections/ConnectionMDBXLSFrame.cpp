/*
 * Settings frame of the TConnectionMDBXLS driver: a file name with a "..." chooser and a read-only
 * check box. Both values pass through the driver's accessors (SetFileName and SetReadOnly,
 * FileName and ReadOnly), not through fields.
 */
#include "ConnectionMDBXLSFrame.h"

#include "ConnectionMDBXLS.h"
#include "FrameLayout.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

namespace vornal {

TConnectionMDBXLSFrame::TConnectionMDBXLSFrame(QWidget* parent)
    : QWidget(parent),
      ChooseFile([](QWidget* owner, const QString& startName) {
          // One filter entry lists .xls, .xlsx and .mdb together, the same set the ADO define
          // dialog offers.
          return ChooseExistingFile(owner, startName, QStringLiteral("All Files (*.xls *.xlsx *.mdb)"));
      }),
      eFileName(new QLineEdit),
      btnDatabaseName(new QPushButton(QStringLiteral("..."))),
      eReadOnly(new QCheckBox(QStringLiteral("&Read only (does not lock Excel file)")))
{
    resize(500, 263);
    eFileName->setObjectName(QStringLiteral("eFileName"));
    btnDatabaseName->setObjectName(QStringLiteral("btnDatabaseName"));
    eReadOnly->setObjectName(QStringLiteral("eReadOnly"));

    auto* grid = new QGridLayout(this);
    AddFrameHeading(*grid, QStringLiteral("Filename"));
    grid->addWidget(eFileName, 1, 0, 1, 2);
    grid->addWidget(btnDatabaseName, 1, 2);
    // The read-only box spans all three columns under the file row.
    grid->addWidget(eReadOnly, 2, 0, 1, 3);
    grid->setRowStretch(3, 1);
    connect(btnDatabaseName, &QPushButton::clicked, this, &TConnectionMDBXLSFrame::btnDatabaseNameClick);
}

void TConnectionMDBXLSFrame::ReadSettings(TConnection& connection) const
{
    auto& files = dynamic_cast<TConnectionMDBXLS&>(connection);
    files.SetFileName(eFileName->text());
    files.SetReadOnly(eReadOnly->isChecked());
}

void TConnectionMDBXLSFrame::ShowSettings(const TConnection& connection)
{
    const auto& files = dynamic_cast<const TConnectionMDBXLS&>(connection);
    eFileName->setText(files.FileName());
    eReadOnly->setChecked(files.ReadOnly());
}

void TConnectionMDBXLSFrame::btnDatabaseNameClick()
{
    // An empty result from a cancelled chooser keeps the typed name.
    const QString chosen = ChooseFile(this, eFileName->text());
    if (!chosen.isEmpty())
        eFileName->setText(chosen);
}

} // namespace vornal
