/*
 * Finds the external OLAP tool, runs it synchronously on one ETL file, and turns a missing
 * program, a timeout or a non-zero exit into exceptions.
 */
#include "OlapTool.h"

#include "Exception.h"
#include "Process.h"

#include <QFileInfo>
#include <QProcess>

namespace vornal::olap {

QString OlapToolProgram()
{
    const QString program = qEnvironmentVariable("VORNAL_OLAP_TOOL");
    return program.isEmpty() ? ApplicationFolder() + QStringLiteral("VornalOlapCmd") : program;
}

void RunOlapTool(const QString& program, const QString& etlFile, int timeoutSeconds)
{
    const QString notFound = QStringLiteral("OLAP tool %1 not found.").arg(program);
    const QFileInfo info(program);
    if (!info.isFile() || !info.isExecutable())
        throw Exception(notFound);
    QProcess process;
    process.setProgram(program);
    process.setArguments({etlFile});
    // Standard input and output go to the null device; only standard error is kept, for the
    // failure message.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(-1))
        throw Exception(notFound);
    if (!process.waitForFinished(timeoutSeconds * 1000)) {
        process.kill();
        // Waiting after the kill lets the process end before the exception is thrown.
        process.waitForFinished(-1);
        throw Exception(QStringLiteral("OLAP tool did not finish within %1 seconds.").arg(timeoutSeconds));
    }
    // A crash counts as exit code -1, so it is never taken for success.
    const int exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    if (exitCode != 0) {
        // Only the first line of standard error, decoded in the local 8-bit encoding, goes into
        // the message.
        const QString message = QString::fromLocal8Bit(process.readAllStandardError()).trimmed().section(u'\n', 0, 0);
        throw Exception(QStringLiteral("OLAP tool failed (exit %1): ").arg(exitCode) + message);
    }
}

} // namespace vornal::olap
