/*
 * Builds small dashboard projects in the text component form as Latin-1 bytes, for tests to write
 * into a server folder. Each builder fills a fixed template with QString::arg and converts it with
 * toLatin1, so characters outside Latin-1 in an argument do not survive. OnePanelProject and
 * TextTableProject paste their item block verbatim between a panel's properties and its closing
 * "end", so callers must indent it by four spaces and end each line with CRLF. TextColumn
 * describes the fields that TextTableProject writes for its text table.
 */
#pragma once
// Small project files in the component text form for the server's tests.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QString>

namespace vornal::web::test {

// A root with a filter panel whose description shows %Region%, and a text
// panel whose database does not exist.
inline QByteArray SalesProject(const QString& description = QStringLiteral("Monthly sales"))
{
    // Only "%1" is a placeholder: arg replaces a percent sign followed by digits, so "%Region%"
    // reaches the project unchanged. The description goes inside single quotes without escaping.
    // The Region variable prompts (Prompt = True), and the text panel names the database 'Missing'
    // while the Databases list is empty.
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
    // The two-argument arg fills %1 and %2 in a single pass, so a percent sign followed by a digit
    // inside itemBlock is not taken as a further placeholder. Here Prompt is False, unlike in
    // SalesProject.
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

// One field of the text table. Its size is written as Size unchanged.
struct TextColumn {
    QString name;
    // An empty type leaves out the DataType line.
    QString type; // empty: text
    int size;
};

// A root with one text-file database "Text" over fileName in folder
// (delimited by ";", with the table options given) and one panel holding the
// given item block (indented by four).
inline QByteArray TextTableProject(const QString& folder, const QString& fileName, const QList<TextColumn>& columns,
                                   const QString& tableOptions, const QString& itemBlock)
{
    // Concatenates one item block per column. The block of the last column, found by comparing
    // addresses with columns.last(), closes the Fields list with ">". For example, {"Town", "",
    // 30} as the only column gives FieldName = 'Town', no DataType line, Size = 30, and then the
    // closing ">". The first arg fills the name and the DataType line, and the later arg(size)
    // fills the %3 that is left.
    QString fields;
    for (const TextColumn& column : columns)
        fields += QStringLiteral("              item\r\n"
                                 "                FieldName = '%1'\r\n"
                                 "%2"
                                 "                Size = %3\r\n"
                                 "              end")
                      .arg(column.name,
                           column.type.isEmpty() ? QString()
                                                 : QStringLiteral("                DataType = %1\r\n").arg(column.type))
                      .arg(column.size) +
                  (&column == &columns.last() ? QStringLiteral(">\r\n") : QStringLiteral("\r\n"));
    // Fills all five placeholders in one pass. tableOptions is pasted inside the table item, so it
    // must be empty or consist of CRLF-ended lines indented by twelve spaces. The folder becomes
    // Connection.Database and fileName the table's FileName.
    return QStringLiteral("object TDashboard\r\n"
                          "  Description = 'Text'\r\n"
                          "  object DashboardProject: TDashboardProject\r\n"
                          "    Databases = <\r\n"
                          "      item\r\n"
                          "        DatabaseName = 'Text'\r\n"
                          "        ConnectionType = 'TConnectionTXT'\r\n"
                          "        Connection.Database = '%1'\r\n"
                          "        Connection.Tables = <\r\n"
                          "          item\r\n"
                          "            Fields = <\r\n"
                          "%2"
                          "            FileName = '%3'\r\n"
                          "            Delimiter = ';'\r\n"
                          "%4"
                          "          end>\r\n"
                          "      end>\r\n"
                          "    Variables = <>\r\n"
                          "  end\r\n"
                          "  object Dashboard1: TDashboardPanel\r\n"
                          "    Left = 8\r\n"
                          "    Top = 8\r\n"
                          "    Width = 400\r\n"
                          "    Height = 300\r\n"
                          "%5"
                          "  end\r\n"
                          "end\r\n")
        .arg(folder, fields, fileName, tableOptions, itemBlock)
        .toLatin1();
}

} // namespace vornal::web::test
