// SPDX-License-Identifier: MIT
#include "cli/Commands.h"
#include "cli/Errors.h"
#include "platform/Console.h"
#include "platform/Descriptors.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    kadrune::os::PrepareConsole();
    // UTF-8 names on every system.
    std::vector<std::string> args = kadrune::os::Arguments(argc, argv);
    std::vector<char*> utf8;
    for (std::string& a : args)
        utf8.push_back(a.data());
    utf8.push_back(nullptr);
    // A batch holds groups of files open on every core.
    kadrune::RaiseOpenFileLimit();
    return kadrune::cli::FinishOutput(kadrune::cli::Main(int(args.size()), utf8.data()));
}
