// The commands of VornalBtrvCmd over the engine's static library.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace btrvcmd {

// Runs a command line (without the program name); writes to out and err and
// gives the exit code: 0 done, 1 damage found, 2 usage or a file that does not open.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The usage text of every command.
const char* Usage();

} // namespace btrvcmd
