// The ddf command of VornalBtrvCmd: writes a dictionary and the data files it
// describes through the engine library.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace btrvcmd {

// args: "ddf", the folder, the JSON description file. Exit code 0 done, 1 an
// error (told on err), 2 usage.
int RunDdf(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace btrvcmd
