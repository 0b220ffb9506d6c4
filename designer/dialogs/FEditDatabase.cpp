/*
 * Implements the dialog that edits one database's name and connection settings. Picking a type in
 * the combo makes a new driver and its settings frame, shown in Panel2, or an error label when
 * either cannot be made. Test and OK both read the frame into the driver and connect. OK first
 * checks the name against the taken names, and after a successful connection marks the current
 * dashboard modified and accepts. Each ShowErrorAndAbort ends its handler, so a later step runs
 * only once the checks before it pass.
 */
#include "FEditDatabase.h"

#include "ActionGuard.h"
#include "ConnectionFrame.h"
#include "ConnectionSettings.h"
#include "DashboardCanvas.h"
#include "DashboardProject.h"
#include "VornalDatabaseConnection.h"
#include "dsMsgBox.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vornal::desktop {

TDatabaseEditForm::TDatabaseEditForm(TDashboardProject* Project, QWidget* parent) : QDialog(parent), project_(Project)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    lblName = new QLabel(QStringLiteral("&Name:"));
    eName = new QLineEdit;
    eName->setObjectName(QStringLiteral("eName"));
    lblName->setBuddy(eName);
    lblConnectionType = new QLabel(QStringLiteral("&Connection Type:"));
    eConnectionType = new QComboBox;
    eConnectionType->setObjectName(QStringLiteral("eConnectionType"));
    lblConnectionType->setBuddy(eConnectionType);

    QStringList classes = RegisteredConnections();
    // Sorted ignoring case, so types read alphabetically whatever the capitals of their class
    // names.
    std::sort(classes.begin(), classes.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    for (const QString& className : classes)
        eConnectionType->addItem(GetConnectionDriverName(className), className);
    // No entry is chosen at first, matching driver_ being null until a type is activated or
    // SelectConnectionType runs.
    eConnectionType->setCurrentIndex(-1);

    Panel2 = new QWidget;
    Panel2->setObjectName(QStringLiteral("Panel2"));
    // ShowDriverError sizes its label from this fixed 503x322 panel.
    Panel2->setFixedSize(503, 322);
    Panel2->setBackgroundRole(QPalette::Dark);
    Panel2->setAutoFillBackground(true);
    auto* panelLayout = new QVBoxLayout(Panel2);
    panelLayout->setContentsMargins(0, 0, 0, 0);

    btnTest = new QPushButton(QStringLiteral("&Test"));
    btnTest->setObjectName(QStringLiteral("btnTest"));
    // Not auto-default, so Enter in a field goes to OK, the default button.
    btnTest->setAutoDefault(false);
    btnOk = new QPushButton(QStringLiteral("OK"));
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* fields = new QGridLayout;
    fields->addWidget(lblName, 0, 0);
    fields->addWidget(eName, 0, 1);
    fields->addWidget(lblConnectionType, 1, 0);
    fields->addWidget(eConnectionType, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnTest);
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(Panel2);
    layout->addLayout(buttons);
    // The dialog takes the size its layout asks for and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // activated fires only on a user choice, not on setCurrentIndex, which is why
    // SelectConnectionType calls CreateDriver itself.
    connect(eConnectionType, &QComboBox::activated, this, [this](int index) {
        // Choosing the same type again still builds a fresh driver, so settings typed into the old
        // frame are dropped.
        RunGuarded([&] { CreateDriver(eConnectionType->itemData(index).toString(), nullptr); });
    });
    connect(btnTest, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnTestClick(); }); });
    connect(btnOk, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnOkClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TDatabaseEditForm::~TDatabaseEditForm()
{
    // Frames may refer to their driver: the frame goes first.
    frame_.reset();
    driver_.reset();
}

void TDatabaseEditForm::SelectConnectionType(const QString& ClassName, const TConnection* Source)
{
    // MatchFixedString compares the class names ignoring case; an unknown name gives index -1 and
    // clears the combo, but CreateDriver still runs.
    eConnectionType->setCurrentIndex(eConnectionType->findData(ClassName, Qt::UserRole, Qt::MatchFixedString));
    CreateDriver(ClassName, Source);
}

void TDatabaseEditForm::ShowInPanel(QWidget* Content)
{
    // Recorded so CreateDriver can delete this widget later when it is an error label rather than
    // the frame.
    panelContent_ = Content;
    Panel2->layout()->addWidget(Content);
    Content->show();
    // The driver's settings come between the connection type and the buttons.
    QList<QWidget*> order{eConnectionType};
    // Collects the content's own widgets in focus-chain order and stops at the first one outside
    // it. For a frame with two edits the tab order becomes type, edit 1, edit 2, Test, OK, Cancel.
    for (QWidget* w = Content->nextInFocusChain(); w != Content && Content->isAncestorOf(w); w = w->nextInFocusChain())
        order.append(w);
    order.append({btnTest, btnOk, btnCancel});
    // Chains each widget to the one before it, starting from the second.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void TDatabaseEditForm::ShowDriverError(const QString& Message)
{
    // While this label is shown, driver_ and frame_ stay null, so Test and OK refuse with "Select
    // connection type."
    auto* plain = new QWidget;
    auto* label = new QLabel(Message, plain);
    label->setObjectName(QStringLiteral("lblDriverError"));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // With Panel2 at 503x322 the label sits at x 16, 471 wide and 322 high, and the text is
    // centred vertically.
    label->setGeometry(16, 0, Panel2->width() - 32, Panel2->height());
    ShowInPanel(plain);
}

void TDatabaseEditForm::CreateDriver(const QString& ClassName, const TConnection* Source)
{
    // The frame is the panel's content when there is one, else the error label.
    if (frame_)
        frame_.reset();
    else
        delete panelContent_;
    // On the first call frame_ and panelContent_ are both null, and deleting a null pointer does
    // nothing.
    panelContent_ = nullptr;
    // The old driver goes after its frame, the same order as in the destructor.
    driver_.reset();

    // Built in locals so that a throw leaves driver_ and frame_ null. When these locals die, the
    // frame goes before the driver because it was declared later.
    std::unique_ptr<TConnection> driver;
    std::unique_ptr<IConnectionFrame> frame;
    try {
        driver = CreateConnection(ClassName);
        // With a project, macro expansion in the driver is passed to the project; without one,
        // OnExpandMacros is left as the driver made it.
        if (TDashboardProject* project = project_)
            driver->OnExpandMacros = [project](TConnection* sender, QString& text) {
                project->DoExpandMacros(sender, text);
            };
        frame = driver->CreateFrame();
    } catch (const Exception& e) {
        ShowDriverError(e.message());
        return;
    }
    // The frame can be placed in Panel2 only if it is also a QWidget; otherwise both locals are
    // dropped and an error is shown.
    auto* widget = dynamic_cast<QWidget*>(frame.get());
    if (!widget) {
        ShowDriverError(QStringLiteral("No settings frame for %1.").arg(ClassName));
        return;
    }
    driver_ = std::move(driver);
    frame_ = std::move(frame);
    ShowInPanel(widget);
    // The source's settings are copied into the driver and then written to the frame so that they
    // appear in the fields.
    if (Source) {
        driver_->Assign(Source);
        driver_->WriteToFrame(*frame_);
    }
}

void TDatabaseEditForm::ApplyAndConnect(bool Announce)
{
    try {
        std::unique_ptr<TConnection> connectedWith;
        // Keeps a copy of the settings the live connection uses, so they can be compared once the
        // frame has been read.
        if (driver_->IsConnected()) {
            connectedWith = CreateConnection(driver_->ClassName());
            connectedWith->Assign(driver_.get());
        }
        driver_->ReadFromFrame(*frame_);
        if (connectedWith) {
            // OK after a Test with unchanged settings keeps that connection. In that case it
            // returns without reconnecting and without the announcement.
            if (SameConnectionSettings(*connectedWith, *driver_))
                return;
            driver_->Disconnect();
        }
        TWaitCursor wait;
        driver_->Connect();
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        ShowErrorAndAbort(e.message());
    }
    if (Announce)
        ShowInfo(QStringLiteral("Test connection succeeded."));
}

void TDatabaseEditForm::CheckName() const
{
    // A disabled name field means the name is fixed, so no check is made.
    if (!eName->isEnabled())
        return;
    const QString name = eName->text();
    if (name.isEmpty())
        ShowErrorAndAbort(QStringLiteral("Enter database name."));
    // Compared ignoring case: "Sales" is refused when "SALES" is taken.
    for (const QString& taken : takenNames_)
        if (taken.compare(name, Qt::CaseInsensitive) == 0)
            ShowErrorAndAbort(QStringLiteral("Database %1 already exists.").arg(name));
}

void TDatabaseEditForm::btnTestClick()
{
    if (!driver_)
        ShowErrorAndAbort(QStringLiteral("Select connection type."));
    // Disconnecting first means IsConnected is false in ApplyAndConnect, so Test always reconnects
    // and announces, even with unchanged settings.
    driver_->Disconnect();
    ApplyAndConnect(true);
}

void TDatabaseEditForm::btnOkClick()
{
    CheckName();
    if (!driver_)
        ShowErrorAndAbort(QStringLiteral("Select connection type."));
    ApplyAndConnect(false);
    // The dashboard is marked modified only after the connection succeeds; with no current
    // dashboard this step is skipped.
    if (TDashboard* dashboard = CurrentDashboard())
        dashboard->SetModified(true);
    accept();
}

} // namespace vornal::desktop
