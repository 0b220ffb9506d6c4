// VornalBtrvCmd: checks and dumps engine files.
#include "BtrvCmd.h"

#include <iostream>

int main(int argc, char** argv)
{
    return btrvcmd::Run(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
