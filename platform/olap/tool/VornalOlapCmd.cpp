// VornalOlapCmd <ETL file>: builds the cube file the ETL file describes.
// Exit 0, or 1 with a one-line message on standard error.
#include "EtlFile.h"
#include "Exception.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fputs("Usage: VornalOlapCmd <ETL file>\n", stderr);
        return 2;
    }
    try {
        vornal::olap::RunEtlFile(args[1]);
        return 0;
    } catch (const vornal::Exception& e) {
        std::fprintf(stderr, "%s\n", e.message().simplified().toLocal8Bit().constData());
        return 1;
    }
}
