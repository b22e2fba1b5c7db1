// SPDX-License-Identifier: MIT
#include "cli/Commands.h"
#include "cli/Errors.h"
#include "platform/Descriptors.h"

int main(int argc, char** argv)
{
    // A batch holds groups of files open on every core.
    kadrune::RaiseOpenFileLimit();
    return kadrune::cli::FinishOutput(kadrune::cli::Main(argc, argv));
}
