#pragma once
// Project files as the tests write them: component text of query items,
// series, variables and a dashboard of panels side by side over the database
// "Sales".
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace vornal::test {

// A string as component text writes it.
inline QString ComponentString(const QString& text)
{
    QString out = text;
    return u'\'' + out.replace(u'\'', QStringLiteral("''")) + u'\'';
}

// One variable of the project; allowed values as lines.
inline QString Variable(const QString& name, const QString& type, bool prompt, const QString& defaultExpr,
                        const QStringList& allowed = {}, const QString& caption = {})
{
    QString block = QStringLiteral("      item\r\n        VarName = %1\r\n        VarType = %2\r\n")
                        .arg(ComponentString(name), type);
    if (!caption.isEmpty())
        block += QStringLiteral("        LabelCaption = %1\r\n").arg(ComponentString(caption));
    block += QStringLiteral("        Prompt = %1\r\n        DefaultExpr = %2\r\n        Expression = %3\r\n")
                 .arg(prompt ? QStringLiteral("True") : QStringLiteral("False"), ComponentString(defaultExpr),
                      ComponentString(name));
    if (!allowed.isEmpty()) {
        block += QStringLiteral("        AllowedValues.Strings = (");
        for (const QString& value : allowed)
            block += QStringLiteral("\r\n          ") + ComponentString(value);
        block += QStringLiteral(")\r\n");
    }
    return block + QStringLiteral("      end");
}

// A query item of the class over the database "Sales", with more lines of its
// own (each indented by six) and child blocks (series) before its end.
inline QString QueryItem(const QString& className, const QString& name, const QString& sql,
                         const QStringList& lines = {}, const QString& children = {})
{
    QString block = QStringLiteral("    object %1: %2\r\n      Caption = %3\r\n      Database = 'Sales'\r\n"
                                   "      SQL.Strings = (\r\n        %4)\r\n      CalculatedFields = <>\r\n")
                        .arg(name, className, ComponentString(name), ComponentString(sql));
    for (const QString& line : lines)
        block += QStringLiteral("      ") + line + QStringLiteral("\r\n");
    return block + children + QStringLiteral("    end\r\n");
}

inline QString Series(const QString& className, const QString& name, const QStringList& lines)
{
    QString block = QStringLiteral("      object %1: %2\r\n").arg(name, className);
    for (const QString& line : lines)
        block += QStringLiteral("        ") + line + QStringLiteral("\r\n");
    return block + QStringLiteral("      end\r\n");
}

struct TestPanel {
    QString item;
    int width = 300;
    int height = 200;
};

// Panels Dashboard1, Dashboard2 ... side by side, 10 apart; the project's
// database "Sales" is of the connection class with its settings lines
// ("Connection.X = ...").
inline QByteArray DashboardText(const QString& connectionType, const QStringList& connectionLines,
                                const QStringList& variables, const QList<TestPanel>& panels)
{
    QString text =
        QStringLiteral("object TDashboard\r\n  Width = 1400\r\n  Height = 700\r\n  Description = 'Frames'\r\n"
                       "  object DashboardProject: TDashboardProject\r\n"
                       "    Databases = <\r\n      item\r\n        DatabaseName = 'Sales'\r\n"
                       "        ConnectionType = %1\r\n")
            .arg(ComponentString(connectionType));
    for (const QString& line : connectionLines)
        text += QStringLiteral("        ") + line + QStringLiteral("\r\n");
    text += QStringLiteral("      end>\r\n");
    text += variables.isEmpty() ? QStringLiteral("    Variables = <>\r\n")
                                : QStringLiteral("    Variables = <\r\n") + variables.join(QStringLiteral("\r\n")) +
                                      QStringLiteral(">\r\n");
    text += QStringLiteral("  end\r\n");
    int left = 0;
    for (int i = 0; i < panels.size(); ++i) {
        text += QStringLiteral("  object Dashboard%1: TDashboardPanel\r\n    Left = %2\r\n    Top = 0\r\n"
                               "    Width = %3\r\n    Height = %4\r\n")
                    .arg(i + 1)
                    .arg(left)
                    .arg(panels[i].width)
                    .arg(panels[i].height);
        text += panels[i].item + QStringLiteral("  end\r\n");
        left += panels[i].width + 10;
    }
    return (text + QStringLiteral("end\r\n")).toLatin1();
}

} // namespace vornal::test
