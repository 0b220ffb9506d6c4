#pragma once
// A project over one database of a driver's settings, for the server's tests.
#include "DriverTestSupport.h"

#include <QByteArray>
#include <QString>

namespace vornal::web::test {

// A root of that description with the database "Db" of the driver's
// settings and one panel whose text item shows "Rows: %r%" of the query.
inline QByteArray DriverTextProject(const QString& description, const TConnection& driver, const QString& sql)
{
    QString connection = QStringLiteral("        ConnectionType = '%1'\r\n").arg(driver.ClassName());
    for (const QString& line : ConnectionLines(driver))
        connection += QStringLiteral("        ") + line + QStringLiteral("\r\n");
    return QStringLiteral(
               "object TDashboard\r\n  Description = '%1'\r\n"
               "  object DashboardProject: TDashboardProject\r\n"
               "    Databases = <\r\n      item\r\n        DatabaseName = 'Db'\r\n%2      end>\r\n"
               "    Variables = <>\r\n  end\r\n"
               "  object Dashboard1: TDashboardPanel\r\n    Left = 0\r\n    Top = 0\r\n    Width = 400\r\n"
               "    Height = 200\r\n"
               "    object Text1: TDashboardText\r\n      Caption = 'Rows'\r\n      Database = 'Db'\r\n"
               "      SQL.Strings = (\r\n        '%3')\r\n"
               "      CalculatedFields = <>\r\n      Text = 'Rows: %r%'\r\n    end\r\n  end\r\nend\r\n")
        .arg(description, connection, QString(sql).replace(u'\'', QStringLiteral("''")))
        .toUtf8();
}

} // namespace vornal::web::test
