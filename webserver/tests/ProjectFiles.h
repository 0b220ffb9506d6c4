#pragma once
// Small project files in the component text form for the server's tests.
#include <QByteArray>
#include <QString>

namespace vornal::web::test {

// A root with a filter panel whose description shows %Region%, and a text
// panel whose database does not exist.
inline QByteArray SalesProject(const QString& description = QStringLiteral("Monthly sales"))
{
    return QStringLiteral(
               "object TDashboard\r\n"
               "  Left = 0\r\n"
               "  Top = 0\r\n"
               "  Width = 700\r\n"
               "  Height = 400\r\n"
               "  Description = '%1'\r\n"
               "  OriginLeft = 10\r\n"
               "  OriginTop = 10\r\n"
               "  PanelWidth = 700\r\n"
               "  PanelHeight = 400\r\n"
               "  object DashboardProject: TDashboardProject\r\n"
               "    Databases = <>\r\n"
               "    Variables = <\r\n"
               "      item\r\n"
               "        VarName = 'Region'\r\n"
               "        VarType = vtString\r\n"
               "        Prompt = True\r\n"
               "        DefaultExpr = #39'North'#39\r\n"
               "        Expression = 'Region'\r\n"
               "      end>\r\n"
               "  end\r\n"
               "  object Dashboard1: TDashboardPanel\r\n"
               "    Left = 8\r\n"
               "    Top = 8\r\n"
               "    Width = 300\r\n"
               "    Height = 200\r\n"
               "    object Filter1: TDashboardFilter\r\n"
               "      Caption = 'Choose a region'\r\n"
               "      Description.Strings = (\r\n"
               "        'Region is %Region%')\r\n"
               "    end\r\n"
               "  end\r\n"
               "  object Dashboard2: TDashboardPanel\r\n"
               "    Left = 316\r\n"
               "    Top = 8\r\n"
               "    Width = 300\r\n"
               "    Height = 200\r\n"
               "    object Text1: TDashboardText\r\n"
               "      Caption = 'Key figures'\r\n"
               "      Database = 'Missing'\r\n"
               "      CalculatedFields = <>\r\n"
               "      Text = 'Orders'\r\n"
               "    end\r\n"
               "  end\r\n"
               "end\r\n")
        .arg(description)
        .toLatin1();
}

// A root with one panel holding the given item block (indented by four).
inline QByteArray OnePanelProject(const QString& itemBlock, const QString& panelName = QStringLiteral("Dashboard1"))
{
    return QStringLiteral("object TDashboard\r\n"
                          "  Description = 'One panel'\r\n"
                          "  object DashboardProject: TDashboardProject\r\n"
                          "    Databases = <>\r\n"
                          "    Variables = <\r\n"
                          "      item\r\n"
                          "        VarName = 'Region'\r\n"
                          "        VarType = vtString\r\n"
                          "        Prompt = False\r\n"
                          "        DefaultExpr = #39'North'#39\r\n"
                          "        Expression = 'Region'\r\n"
                          "      end>\r\n"
                          "  end\r\n"
                          "  object %1: TDashboardPanel\r\n"
                          "    Left = 10\r\n"
                          "    Top = 20\r\n"
                          "    Width = 300\r\n"
                          "    Height = 200\r\n"
                          "%2"
                          "  end\r\n"
                          "end\r\n")
        .arg(panelName, itemBlock)
        .toLatin1();
}

} // namespace vornal::web::test
