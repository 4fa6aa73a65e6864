// SPDX-License-Identifier: Apache-2.0
// vyrnctl: configures VyrnM1 modules from scripts and on the production line.
#include "tools/vyrnctl/Commands.h"
#include "tools/vyrnctl/Console.h"
#include "tools/vyrnctl/ExitCodes.h"
#include "tools/vyrnctl/Options.h"
#include "support/RunningMark.h"
#include "support/StandardStreams.h"
#include "VersionStamp.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using vyrn::ctl::Command;
using vyrn::ctl::commandLineArguments;
using vyrn::ctl::parseOptions;
using vyrn::ctl::prepareProcess;
using vyrn::ctl::runApply;
using vyrn::ctl::runBridge;
using vyrn::ctl::runCalibrate;
using vyrn::ctl::runDatabaseInit;
using vyrn::ctl::runReport;
using vyrn::ctl::runExport;
using vyrn::ctl::runFirmware;
using vyrn::ctl::runLineApply;
using vyrn::ctl::runMonitor;
using vyrn::ctl::runPorts;
using vyrn::ctl::runLineSpeed;
using vyrn::ctl::runRead;
using vyrn::ctl::runRestart;
using vyrn::ctl::runStation;
using vyrn::ctl::usageText;
using vyrn::ops::EXIT_FAILURE_OTHER;
using vyrn::ops::EXIT_OK;
using vyrn::ops::EXIT_OUTPUT_FAILED;
using vyrn::ops::EXIT_USAGE;
using vyrn::support::reserveStandardStreams;

namespace {

int run(int argc, char** argv)
{
    std::vector<std::string> arguments = commandLineArguments(argc, argv);
    std::vector<char*> pointers;
    for (std::string& argument : arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    std::string error;
    const auto options = parseOptions(static_cast<int>(arguments.size()), pointers.data(), &error);
    if (!options) {
        std::fprintf(stderr, "vyrnctl: %s (see vyrnctl --help)\n", error.c_str());
        return EXIT_USAGE;
    }
    switch (options->command) {
    case Command::Help: std::fputs(usageText().c_str(), stdout); return EXIT_OK;
    case Command::Version: std::printf("vyrnctl %s\n", vyrn_file_version); return EXIT_OK;
    case Command::Ports: return runPorts();
    case Command::Apply:
        // One --port from appConfig.xml keeps the write-by-write lines scripts know.
        if (options->ports.size() == 1 && options->settingsPath.empty() && !options->json)
            return runApply(*options);
        return runLineApply(*options);
    case Command::Station: return runStation(*options);
    case Command::Read: return runRead(*options);
    case Command::Export: return runExport(*options);
    case Command::Monitor: return runMonitor(*options);
    case Command::Calibrate: return runCalibrate(*options);
    case Command::Firmware: return runFirmware(*options);
    case Command::Restart: return runRestart(*options);
    case Command::LineSpeed: return runLineSpeed(*options);
    case Command::DatabaseInit: return runDatabaseInit(*options);
    case Command::Report: return runReport(*options);
    case Command::Bridge: return runBridge(*options);
    }
    return EXIT_FAILURE_OTHER;
}

} // namespace

int main(int argc, char** argv)
{
    if (!reserveStandardStreams())
        return EXIT_FAILURE_OTHER;
    vyrn::support::markRunning(); // an installer must not replace the files under us
    // A reader that goes away (| head -1) must not end a sequence half-way, with the
    // module left in configuration mode; the lost output is reported at the end instead.
    prepareProcess();
    const int status = run(argc, argv);
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        const int err = errno;
        std::fprintf(stderr, "vyrnctl: cannot write to standard output%s%s\n", err ? ": " : "",
                     err ? std::strerror(err) : "");
        // A failure of the command itself says more than the lost output.
        if (status == EXIT_OK)
            return EXIT_OUTPUT_FAILED;
    }
    return status;
}
