/*
 * Edits the server folder and port. Browse fills the folder field from a folder chooser. OK runs
 * CheckAndAccept under RunGuarded, which refuses an out-of-range port before accepting.
 */
#include "FServerFolder.h"

#include "ActionGuard.h"
#include "DialogButtons.h"
#include "dsFileUtils.h"
#include "dsMsgBox.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace vornal::desktop {

TServerFolderForm::TServerFolderForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Server settings"));
    resize(503, 153);

    eDir = new QLineEdit;
    eDir->setObjectName(QStringLiteral("eDir"));
    btnBrowse = new QPushButton(QStringLiteral("..."));
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    // Not auto-default, so pressing Enter in a field does not open the chooser.
    btnBrowse->setAutoDefault(false);
    btnBrowse->setFixedWidth(30);
    ePort = new QLineEdit;
    ePort->setObjectName(QStringLiteral("ePort"));

    auto* grid = new QGridLayout;
    auto* folderLabel = new QLabel(QStringLiteral("&Server folder:"));
    folderLabel->setBuddy(eDir);
    grid->addWidget(folderLabel, 0, 0);
    grid->addWidget(eDir, 0, 1);
    grid->addWidget(btnBrowse, 0, 2);
    auto* portLabel = new QLabel(QStringLiteral("&Port:"));
    portLabel->setBuddy(ePort);
    grid->addWidget(portLabel, 1, 0);
    grid->addWidget(ePort, 1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addLayout(MakeOkCancelRow(this, btnOk, btnCancel));

    connect(btnBrowse, &QPushButton::clicked, this, [this] { RunGuarded([this] { Browse(); }); });
    connect(btnOk, &QPushButton::clicked, this, [this] { RunGuarded([this] { CheckAndAccept(); }); });
}

void TServerFolderForm::Browse()
{
    QString folder = eDir->text();
    // The current text is both the starting folder and the variable that receives the choice. The
    // choice is copied back only when the chooser reports one.
    if (BrowseForFolder(QStringLiteral("Select server folder"), folder, folder, false))
        eDir->setText(folder);
}

void TServerFolderForm::CheckAndAccept()
{
    // Allowing at most five digits rules out signs, spaces and long strings before toInt, and the
    // range test does the rest. " 8080 " passes after trimming, "0" and "70000" fail the range,
    // and "+80" fails the pattern.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    const QString port = ePort->text().trimmed();
    if (!digits.match(port).hasMatch() || port.toInt() < 1 || port.toInt() > 65535)
        ShowErrorAndAbort(QStringLiteral("Port must be a number from 1 to 65535."));
    accept();
}

} // namespace vornal::desktop
