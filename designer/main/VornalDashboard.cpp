// The desktop designer.
#include "BTRVTables.h"
#include "DMDashboard.h"
#include "DashboardServerSettings.h"
#include "FMain.h"
#include "QueryDataSet.h"
#include "dsMessageBoxForm.h"
#include "dsMsgBox.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VornalDashboard"));
    vornal::TQtMessageBoxes messageBoxes;
    // The message boxes are set before the main form exists and are cleared only after it is gone.
    vornal::SetMessageBoxes(&messageBoxes);
    vornal::SetResultLimitMB(vornal::GetMaxResultMB());

    int result = 0;
    {
        vornal::desktop::TMainForm mainForm(QApplication::arguments().mid(1));
        vornal::desktop::DataModuleDashboard();
        mainForm.show();
        result = app.exec();
    }
    vornal::BtrvShutdown();
    vornal::SetMessageBoxes(nullptr);
    return result;
}
