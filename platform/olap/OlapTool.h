#pragma once
// Running the OLAP tool, which rebuilds a cube file from an ETL file.
#include <QString>

namespace vornal::olap {

// "VornalOlapCmd" in the running program's folder; the environment variable
// VORNAL_OLAP_TOOL names another program (tests).
QString OlapToolProgram();

// Runs `program` with the ETL file as its one argument and waits for it at
// most `timeoutSeconds`, killing it then. Throws with "OLAP tool <program>
// not found.", "OLAP tool failed (exit N): <its message>" or "OLAP tool did
// not finish within N seconds.".
void RunOlapTool(const QString& program, const QString& etlFile, int timeoutSeconds);

} // namespace vornal::olap
