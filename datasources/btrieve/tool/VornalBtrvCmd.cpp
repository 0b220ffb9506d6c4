// VornalBtrvCmd: checks and dumps engine files; writes dictionaries.
#include "BTRVDatabase.h"
#include "BtrvCmd.h"
#include "BtrvCmdDdf.h"

#include <iostream>

// Only the ddf command goes through RunDdf and then BtrvShutdown; every other argument list, the
// empty one included, goes to Run, which prints usage for anything it does not know.
int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] != "ddf")
        return btrvcmd::Run(args, std::cout, std::cerr);
    const int code = btrvcmd::RunDdf(args, std::cout, std::cerr);
    vornal::BtrvShutdown();
    return code;
}
