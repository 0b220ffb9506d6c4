/*
 * Settings frame of the ADO driver, plus the dialog behind its "Define" button. The frame only
 * shows the whole connection string and takes it back. TAdoDefineDialog parses an initial string
 * into a chosen source, user and password, and ConnectionString rebuilds a string from its
 * widgets. Each cbSource entry carries a two-item QVariantList holding the source kind and its
 * name, which both the dialog's constructor and ConnectionString read.
 */
#include "ConnectionADOFrame.h"

#include "AdoConnectionString.h"
#include "ConnectionADO.h"
#include "ConnectionMDBXLS.h"
#include "FrameLayout.h"
#include "OdbcInterface.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

namespace vornal {

TConnectionADOFrame::TConnectionADOFrame(QWidget* parent)
    : QWidget(parent),
      DefineConnection([](QWidget* owner, const QString& initial) {
          TAdoDefineDialog dialog(initial, owner);
          // On cancel the initial text is returned unchanged, which btnDefineClick treats as no
          // change.
          return dialog.exec() == QDialog::Accepted ? dialog.ConnectionString() : initial;
      }),
      eConnectionString(new QLineEdit),
      btnDefine(new QPushButton(QStringLiteral("De&fine")))
{
    resize(500, 263);
    eConnectionString->setObjectName(QStringLiteral("eConnectionString"));
    btnDefine->setObjectName(QStringLiteral("btnDefine"));
    auto* grid = new QGridLayout(this);
    AddFrameHeading(*grid, QStringLiteral("Connection String"));
    grid->addWidget(eConnectionString, 1, 0, 1, 3);
    grid->addWidget(btnDefine, 2, 2);
    grid->setRowStretch(3, 1);
    connect(btnDefine, &QPushButton::clicked, this, &TConnectionADOFrame::btnDefineClick);
}

void TConnectionADOFrame::ReadSettings(TConnection& connection) const
{
    dynamic_cast<TConnectionADO&>(connection).SetPlainConnectionString(eConnectionString->text());
}

void TConnectionADOFrame::ShowSettings(const TConnection& connection)
{
    eConnectionString->setText(dynamic_cast<const TConnectionADO&>(connection).PlainConnectionString());
}

void TConnectionADOFrame::btnDefineClick()
{
    const QString result = DefineConnection(this, eConnectionString->text());
    // Comparing first skips setText when the dialog was cancelled or gave back the same string, so
    // the edit keeps its undo history.
    if (result != eConnectionString->text())
        eConnectionString->setText(result);
}

TAdoDefineDialog::TAdoDefineDialog(const QString& initial, QWidget* parent)
    : QDialog(parent),
      cbSource(new QComboBox),
      eFileName(new QLineEdit),
      btnFileName(new QPushButton(QStringLiteral("..."))),
      eUserName(new QLineEdit),
      ePassword(new QLineEdit),
      cbSavePassword(new QCheckBox(QStringLiteral("Allow &saving password"))),
      ChooseFile([](QWidget* owner, const QString& startName) {
          return ChooseExistingFile(owner, startName, QStringLiteral("All Files (*.xls *.xlsx *.mdb)"));
      })
{
    setWindowTitle(QStringLiteral("Define Connection"));
    ePassword->setEchoMode(QLineEdit::Password);
    // What unixODBC lists; a listing that fails leaves the file choice alone.
    try {
        // Data sources are added first, then drivers. If the driver listing throws, the data
        // sources already added stay.
        for (const TOdbcDataSource& source : Odbc().DataSources())
            cbSource->addItem(QStringLiteral("Data source: ") + source.name, QVariantList{skDataSource, source.name});
        for (const QString& driver : Odbc().Drivers())
            cbSource->addItem(QStringLiteral("ODBC driver: ") + driver, QVariantList{skDriver, driver});
    } catch (const Exception&) {
    }
    // The file entry is always added last, so count() - 1 below always selects it.
    cbSource->addItem(QStringLiteral("Excel or Access file"), QVariantList{skFile, QString()});

    // Start from what the string already names.
    const TAdoConnectionString text(initial);
    eUserName->setText(AdoUserName(text));
    ePassword->setText(AdoPassword(text));
    cbSavePassword->setChecked(text.PersistsSecurityInfo());
    // A DSN key wins over Data Source; for example, "DSN=Sales;Data Source=x.mdb" looks for Sales.
    const QString source = text.Has(QStringLiteral("DSN")) ? text.Value(QStringLiteral("DSN"))
                                                          : text.Value(QStringLiteral("Data Source"));
    // The loop does not stop at the first match, so the last entry whose name equals the source is
    // selected. An empty source selects nothing, which also keeps the nameless file entry from
    // matching.
    for (int i = 0; i < cbSource->count(); ++i)
        if (cbSource->itemData(i).toList().value(1).toString() == source && !source.isEmpty())
            cbSource->setCurrentIndex(i);
    // An OLEDB provider marks a file string. For example, "Provider=X.OLEDB.4;Data
    // Source=/tmp/a.mdb" selects the file entry and puts /tmp/a.mdb in the file edit, overriding
    // any match above.
    if (text.Value(QStringLiteral("Provider")).contains(QStringLiteral("OLEDB.")) && !source.isEmpty()) {
        cbSource->setCurrentIndex(cbSource->count() - 1);
        eFileName->setText(source);
    }

    auto* grid = new QGridLayout(this);
    AddFrameRow(*grid, 0, QStringLiteral("&Source:"), cbSource);
    AddFrameRow(*grid, 1, QStringLiteral("&File:"), eFileName);
    grid->addWidget(btnFileName, 1, 2);
    AddFrameRow(*grid, 2, QStringLiteral("&User name:"), eUserName);
    AddFrameRow(*grid, 3, QStringLiteral("&Password:"), ePassword);
    grid->addWidget(cbSavePassword, 4, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    grid->addWidget(buttons, 5, 0, 1, 3);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Choosing a file also switches the source to the file entry.
    connect(btnFileName, &QPushButton::clicked, this, [this] {
        const QString chosen = ChooseFile(this, eFileName->text());
        if (!chosen.isEmpty()) {
            eFileName->setText(chosen);
            cbSource->setCurrentIndex(cbSource->count() - 1);
        }
    });
}

QString TAdoDefineDialog::ConnectionString() const
{
    const QVariantList item = cbSource->currentData().toList();
    const int kind = item.value(0).toInt();
    // A file string comes whole from MDBXLSConnectionString, and the user name and password
    // widgets are not used for it.
    if (kind == skFile)
        return MDBXLSConnectionString(eFileName->text(), false);
    // A data-source string starts from Provider=MSDASQL.1 and names the source. A driver string
    // starts empty and names the driver in braces, for example Driver={name}.
    TAdoConnectionString text(kind == skDataSource ? QStringLiteral("Provider=MSDASQL.1") : QString());
    if (kind == skDataSource)
        text.Set(QStringLiteral("Data Source"), item.value(1).toString());
    else
        text.Set(QStringLiteral("Driver"), u'{' + item.value(1).toString() + u'}');
    // The key names differ by kind: User ID and Password for a data source, UID and PWD for a
    // driver.
    if (!eUserName->text().isEmpty())
        text.Set(kind == skDataSource ? QStringLiteral("User ID") : QStringLiteral("UID"), eUserName->text());
    // The password is written only when saving is allowed, so an unchecked box yields a string
    // without it.
    if (cbSavePassword->isChecked() && !ePassword->text().isEmpty())
        text.Set(kind == skDataSource ? QStringLiteral("Password") : QStringLiteral("PWD"), ePassword->text());
    // Persist Security Info is always written, so the constructor's PersistsSecurityInfo check
    // sets the box again when the dialog reopens on this string.
    text.Set(QStringLiteral("Persist Security Info"), cbSavePassword->isChecked() ? QStringLiteral("True")
                                                                                  : QStringLiteral("False"));
    return text.Text();
}

} // namespace vornal
