// SPDX-License-Identifier: Apache-2.0
#include "app/Arguments.h"
#include "app/KeltoVyrnToolApp.h"
#include "app/StopError.h"
#include "app/ToolkitSettings.h"

#include "VersionStamp.h"
#include "support/LogFile.h"
#include "support/RunningMark.h"
#include "support/StandardStreams.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using vyrn::app::argumentTexts;
using vyrn::app::catchStopErrors;
using vyrn::app::sayStopError;
using vyrn::support::logFolder;
using vyrn::support::markRunning;
using vyrn::support::RotatingLog;
using vyrn::support::StandardErrorToLog;
using vyrn::support::reserveStandardStreams;
using vyrn::ui::StationChoice;

namespace {

constexpr const char kUsage[] =
    "Usage: vyrntool [--help | --version] [Qt options such as -platform NAME]\n"
    "       vyrntool --station [--settings FILE] [--ports-dir DIR | --port PATH...] [--log FILE]\n"
    "                [--verify] [--operator NAME] [--batch ID] [--firmware IMAGE.vfw]\n"
    "       vyrntool --replay FILE.csv\n"
    "Opens the window of the VyrnM1 Configuration Tool, or with --station the production\n"
    "station with those chosen; nothing is configured until Start is pressed. With --replay\n"
    "the window opens with that recording (of Record or vyrnctl monitor --csv) played again.\n"
    "Exit status: 0 done, 1 no display to show the window on, 2 bad command line.\n";

constexpr int kExitUsage = 2;
#ifdef _WIN32
constexpr bool kAlwaysDisplay = true;
#else
constexpr bool kAlwaysDisplay = false;
#endif

bool is(const char* arg, const char* option)
{
    // Qt takes its options with one dash or two.
    if (std::strncmp(arg, "--", 2) == 0)
        ++arg;
    return std::strcmp(arg, option) == 0;
}

// Whether the command line names where the window goes, which stands in for DISPLAY.
bool namesDisplay(int argc, char** argv)
{
    for (int i = 1; i < argc - 1; ++i) {
        if (is(argv[i], "-platform") || is(argv[i], "-display"))
            return true;
    }
    return false;
}

// The station's options, from what Qt left of the command line. False, with `problem` saying
// what is wrong, on anything else or on a station option without --station.
bool readStationOptions(const QStringList& args, bool& station, StationChoice& choice, std::string& problem)
{
    const int count = static_cast<int>(args.size());
    for (int i = 0; i < count; ++i) {
        const std::string arg = args[i].toStdString();
        bool known = true;
        const auto value = [&](QString& into) {
            if (i + 1 >= count)
                return false;
            into = args[++i];
            return true;
        };
        bool ok = true;
        if (arg == "--station")
            station = true;
        else if (arg == "--verify")
            choice.verify = true;
        else if (arg == "--settings")
            ok = value(choice.settingsPath);
        else if (arg == "--ports-dir")
            ok = value(choice.portsDir);
        else if (arg == "--log")
            ok = value(choice.logPath);
        else if (arg == "--operator")
            ok = value(choice.operatorName);
        else if (arg == "--batch")
            ok = value(choice.batch);
        else if (arg == "--firmware")
            ok = value(choice.firmwarePath);
        else if (arg == "--port") {
            QString port;
            ok = value(port);
            choice.ports += (choice.ports.isEmpty() ? QString() : QStringLiteral(" ")) + port;
        } else
            ok = known = false;
        if (!ok) {
            problem = (known ? "option needs a value: " : arg[0] == '-' ? "unknown option: "
                                                                        : "unexpected argument: ")
                      + arg;
            return false;
        }
    }
    if (!args.isEmpty() && !station) {
        problem = "option of --station only: " + args[0].toStdString();
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (!reserveStandardStreams())
        return EXIT_FAILURE;
    markRunning(); // from the start: an installer must not replace the files under us
    // Everything said on standard error from here on is kept (a window program's is seen by
    // no one on Windows).
    const StandardErrorToLog keptInLog(std::make_shared<RotatingLog>(logFolder("vyrntool"), "vyrntool"));
    catchStopErrors();
    // Answered before any window or display is needed.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("vyrntool %s\n", vyrn_file_version);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    // Without any display Qt would abort with a page of text; one line says it better.
    // (Windows always has one.)
    if (!kAlwaysDisplay && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM")
        && !namesDisplay(argc, argv)) {
        std::fprintf(stderr, "vyrntool: no display to show the window on (DISPLAY is not set)\n");
        return 1;
    }
    const vyrn::app::ToolkitSettingsCleanup toolkitSettings;
    CKeltoVyrnToolApp app(argc, argv);
    // Qt has taken its own options out of argv; what is left must be the station's.
    bool station = false;
    StationChoice choice;
    std::string problem;
    QStringList args = argumentTexts(argc, argv);
    QString replay;
    if (const auto at = args.indexOf(QStringLiteral("--replay")); at >= 0) {
        if (at + 1 >= args.size()) {
            sayStopError(std::string("vyrntool: option needs a value: --replay\n") + kUsage);
            return kExitUsage;
        }
        replay = args[at + 1];
        args.remove(at, 2);
    }
    if (!readStationOptions(args, station, choice, problem) || (station && !replay.isEmpty())) {
        if (problem.empty())
            problem = "--replay and --station open different windows";
        sayStopError("vyrntool: " + problem + "\n" + kUsage);
        return kExitUsage;
    }
    if (station)
        app.runStation(choice, QString::fromLatin1(vyrn_file_version));
    else
        app.InitInstance(replay);
    return 0;
}
