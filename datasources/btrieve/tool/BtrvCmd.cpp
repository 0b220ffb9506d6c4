/*
 * Implements the check and dump commands over one engine file. Run validates the arguments, opens
 * the file through the POSIX I/O layer, hands it to Check or Dump and closes it before returning
 * the exit code. Check prints each problem the file's own Check reports. Dump prints the stat
 * block's file and key descriptors, then steps through the records in physical order, printing
 * each address and its bytes in hex.
 */
#include "BtrvCmd.h"

#include "BtrvCrc.h"
#include "BtrvFile.h"

#include <cstdio>
#include <ostream>

namespace btrvcmd {

namespace {

using namespace btrv;

const char* kUsage = "usage: VornalBtrvCmd check FILE | dump FILE | ddf FOLDER DESCRIPTION.json\n"
                     "  check  walks every page, record and key; reports damage (exit code 1)\n"
                     "  dump   prints the file and key descriptors and every record\n"
                     "  ddf    writes the dictionary and the data files a JSON description names\n";

// Writes two uppercase hex digits per byte, so the bytes 0x0A 0xFF give "0AFF"; the buffer holds
// the two digits and the terminator.
std::string Hex(const std::string& bytes)
{
    std::string out;
    char two[4];
    for (unsigned char c : bytes) {
        std::snprintf(two, sizeof two, "%02X", c);
        out += two;
    }
    return out;
}

int Check(EngineFile& file, const std::string& path, std::ostream& out)
{
    std::vector<std::string> problems;
    file.Check(problems);
    for (const std::string& p : problems)
        out << path << ": " << p << "\n";
    if (problems.empty()) {
        out << path << ": no damage found\n";
        return 0;
    }
    return 1;
}

int Dump(EngineFile& file, std::ostream& out, std::ostream& err)
{
    std::string stat;
    if (const Status s = file.Stat(stat); s != kOk) {
        err << StatusMessage(s) << "\n";
        return 1;
    }
    // The file descriptor has 16-bit fields at offsets 0, 2 and 10, a byte at 4 and a 32-bit count
    // at 6; key descriptors of kStatKeySpec bytes follow from kStatFileSpec for as long as a whole
    // one remains.
    const auto* p = reinterpret_cast<const std::uint8_t*>(stat.data());
    out << "record length " << Load16(p) << ", page size " << Load16(p + 2) << ", keys " << int(p[4])
        << ", records " << Load32(p + 6) << ", flags 0x" << std::hex << Load16(p + 10) << std::dec << "\n";
    for (std::size_t at = kStatFileSpec; at + kStatKeySpec <= stat.size(); at += kStatKeySpec) {
        const std::uint8_t* e = p + at;
        out << "key " << int(e[14]) << ": position " << Load16(e) << ", length " << Load16(e + 2) << ", flags 0x"
            << std::hex << Load16(e + 4) << std::dec << ", type " << int(e[10]) << ", null " << int(e[11]) << "\n";
    }
    int status = 0;
    // Stepping starts at address 4096 (1 << 12); each StepFrom writes the next record's address
    // back into address, and first is true only on the first call.
    std::uint32_t address = 1u << 12;
    for (bool first = true;; first = false) {
        const Status s = file.StepFrom(address, true, first, address);
        if (s == kEndOfFile)
            break;
        std::string record;
        if (s == kOk && file.ReadRecord(address, record) == kOk) {
            out << address << " " << Hex(record) << "\n";
            continue;
        }
        // A step that returned kOk but whose record would not read is reported as kDamagedFile;
        // the dump stops at the first failing record with exit code 1.
        err << "record after " << address << ": " << StatusMessage(s == kOk ? kDamagedFile : s) << "\n";
        status = 1;
        break;
    }
    return status;
}

} // namespace

const char* Usage()
{
    return kUsage;
}

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (args.size() != 2 || (args[0] != "check" && args[0] != "dump")) {
        err << kUsage;
        return 2;
    }
    const std::string& path = args[1];
    EngineFile file(PosixIo(), {});
    if (const Status s = file.Open(path); s != kOk) {
        err << path << ": " << StatusMessage(s) << " (status " << s << ")\n";
        file.Close();
        // A damaged or foreign file counts as damage found (1); any other open failure is 2.
        return s == kDamagedFile || s == kNotAnEngineFile ? 1 : 2;
    }
    const int code = args[0] == "check" ? Check(file, path, out) : Dump(file, out, err);
    file.Close();
    return code;
}

} // namespace btrvcmd
