// SPDX-License-Identifier: MIT
#include "cli/Commands.h"
#include "cli/Errors.h"

int main(int argc, char** argv)
{
    return kadrune::cli::FinishOutput(kadrune::cli::Main(argc, argv));
}
