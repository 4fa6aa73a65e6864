// vyrnctl: configures VyrnM1 modules from scripts and on the production line.
#include "tools/vyrnctl/Commands.h"
#include "tools/vyrnctl/ExitCodes.h"
#include "tools/vyrnctl/Options.h"
#include "VersionStamp.h"

#include <cstdio>

int main(int argc, char** argv)
{
    std::string error;
    const auto options = parseOptions(argc, argv, &error);
    if (!options) {
        std::fprintf(stderr, "vyrnctl: %s (see vyrnctl --help)\n", error.c_str());
        return EXIT_USAGE;
    }
    switch (options->command) {
    case Command::Help: std::fputs(kUsage, stdout); return EXIT_OK;
    case Command::Version: std::printf("vyrnctl %s\n", vyrn_file_version); return EXIT_OK;
    case Command::Ports: return runPorts();
    case Command::Apply: return runApply(*options);
    case Command::Read: return runRead(*options);
    case Command::Export: return runExport(*options);
    }
    return EXIT_FAILURE_OTHER;
}
