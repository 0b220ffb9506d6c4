/*
 * Edits a Pervasive.SQL connection: either a data source name, picked from or typed into a combo
 * box, or a free connection string, plus the folder of the DDF files. The two radio buttons decide
 * which text ReadSettings stores in the single DatabaseName field. ShowSettings uses
 * UseConnectionString to put that name back into the matching control. The "..." button goes
 * through ChooseFolder, which can be replaced.
 */
#include "ConnectionPSQLFrame.h"

#include "ConnectionPSQL.h"
#include "FrameLayout.h"
#include "dsFileUtils.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace vornal {

TConnectionPSQLFrame::TConnectionPSQLFrame(QWidget* parent)
    : QWidget(parent),
      ChooseFolder([](const QString& title, const QString& root, QString& folder) {
          return BrowseForFolder(title, root, folder, false);
      }),
      cbDatabase(new QRadioButton(QStringLiteral("&Database:"))), eDatabase(new QComboBox),
      cbConnectionString(new QRadioButton(QStringLiteral("Connection st&ring:"))), eConnectionString(new QLineEdit),
      eDDFPath(new QLineEdit), btnDatabaseName(new QPushButton(QStringLiteral("...")))
{
    resize(500, 263);
    cbDatabase->setObjectName(QStringLiteral("cbDatabase"));
    eDatabase->setObjectName(QStringLiteral("eDatabase"));
    cbConnectionString->setObjectName(QStringLiteral("cbConnectionString"));
    eConnectionString->setObjectName(QStringLiteral("eConnectionString"));
    eDDFPath->setObjectName(QStringLiteral("eDDFPath"));
    btnDatabaseName->setObjectName(QStringLiteral("btnDatabaseName"));
    // A new frame starts in data source mode, so ReadSettings takes the combo's text unless the
    // user switches to the connection string.
    cbDatabase->setChecked(true);
    // Editable, so a name missing from the ODBC listing can still be typed; ReadSettings reads
    // currentText, which includes typed text.
    eDatabase->setEditable(true);
    try {
        // Each ODBC data source name becomes one entry. An exception ends the listing but keeps
        // the entries added before it.
        for (const TOdbcDataSource& source : Odbc().DataSources())
            eDatabase->addItem(source.name);
    } catch (const Exception&) {
        // No listing: the name can still be typed.
    }

    auto* grid = new QGridLayout(this);
    AddFrameHeading(*grid, QStringLiteral("Database"));
    grid->addWidget(cbDatabase, 1, 0);
    grid->addWidget(eDatabase, 1, 1, 1, 2);
    grid->addWidget(cbConnectionString, 2, 0);
    grid->addWidget(eConnectionString, 2, 1, 1, 2);
    // A column span of -1 stretches the note across every column up to the right edge.
    grid->addWidget(new QLabel(QStringLiteral("This information is only needed if you intend to import data.")), 3, 0,
                    1, -1);
    AddFrameRow(*grid, 4, QStringLiteral("Path to DD&F files:"), eDDFPath);
    grid->addWidget(btnDatabaseName, 4, 2);
    grid->setRowStretch(5, 1);
    connect(btnDatabaseName, &QPushButton::clicked, this, &TConnectionPSQLFrame::btnDatabaseNameClick);
}

void TConnectionPSQLFrame::ReadSettings(TConnection& connection) const
{
    auto& psql = dynamic_cast<TConnectionPSQL&>(connection);
    psql.UseConnectionString = cbConnectionString->isChecked();
    // Only the text of the chosen mode is stored. For example, with the connection string chosen
    // and "DSN=x" typed, DatabaseName becomes "DSN=x" and the combo text is dropped.
    psql.DatabaseName = psql.UseConnectionString ? eConnectionString->text() : eDatabase->currentText();
    psql.DDFPath = eDDFPath->text();
}

void TConnectionPSQLFrame::ShowSettings(const TConnection& connection)
{
    const auto& psql = dynamic_cast<const TConnectionPSQL&>(connection);
    // Only the control of the stored mode receives the name; the other control keeps whatever text
    // it had.
    if (psql.UseConnectionString) {
        cbConnectionString->setChecked(true);
        eConnectionString->setText(psql.DatabaseName);
    } else {
        cbDatabase->setChecked(true);
        eDatabase->setCurrentText(psql.DatabaseName);
    }
    eDDFPath->setText(psql.DDFPath);
}

void TConnectionPSQLFrame::btnDatabaseNameClick()
{
    QString folder = eDDFPath->text();
    // On cancel the DDF path field stays as it was.
    if (!ChooseFolder(QStringLiteral("Select folder"), QString(), folder))
        return;
    // The slash is added once: "C:/ddf" becomes "C:/ddf/", and "C:/ddf/" stays unchanged.
    if (!folder.endsWith(u'/'))
        folder += u'/';
    eDDFPath->setText(folder);
}

} // namespace vornal
