#pragma once
// Runs an independent reader over an exported file: a python3 script that
// prints JSON, or a command whose output is text.
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace vornal::exporttest {

inline QString runReader(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return QString();
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The script's JSON output: a list of rows of texts (null for JSON null).
inline std::vector<QStringList> pythonRows(const QString& script, const QStringList& arguments)
{
    const QString output = runReader(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), script} + arguments);
    std::vector<QStringList> rows;
    for (const QJsonValue row : QJsonDocument::fromJson(output.toUtf8()).array()) {
        QStringList texts;
        for (const QJsonValue cell : row.toArray())
            texts << (cell.isNull() ? QStringLiteral("<null>") : cell.toString());
        rows.push_back(texts);
    }
    return rows;
}

} // namespace vornal::exporttest
