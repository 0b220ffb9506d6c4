/*
 * Runs the ddf command: requires exactly a folder and a description file, reads the JSON file
 * whole and passes it to the dictionary writer, turning an unreadable file or a writer exception
 * into exit code 1 with the message on err.
 */
#include "BtrvCmdDdf.h"

#include "BtrvCmd.h"
#include "DDFWriter.h"
#include "Exception.h"

#include <QFile>

#include <ostream>

namespace btrvcmd {

int RunDdf(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (args.size() != 3 || args[0] != "ddf") {
        err << Usage();
        return 2;
    }
    QFile description(QString::fromStdString(args[2]));
    if (!description.open(QIODevice::ReadOnly)) {
        err << args[2] << ": " << description.errorString().toStdString() << "\n";
        return 1;
    }
    try {
        vornal::WriteDDF(QString::fromStdString(args[1]), description.readAll());
    } catch (const vornal::Exception& e) {
        err << e.message().toStdString() << "\n";
        return 1;
    }
    out << args[1] << ": dictionary written\n";
    return 0;
}

} // namespace btrvcmd
