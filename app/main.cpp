// SPDX-License-Identifier: Apache-2.0
#include "app/KeltoVyrnToolApp.h"

#include "VersionStamp.h"
#include "support/StandardStreams.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char kUsage[] =
    "Usage: vyrntool [--help | --version] [Qt options such as -platform NAME]\n"
    "Opens the window of the VyrnM1 Configuration Tool.\n"
    "Exit status: 0 done, 1 no display to show the window on, 2 bad command line.\n";

constexpr int kExitUsage = 2;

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

} // namespace

int main(int argc, char** argv)
{
    if (!ReserveStandardStreams())
        return EXIT_FAILURE;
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
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM")
        && !namesDisplay(argc, argv)) {
        std::fprintf(stderr, "vyrntool: no display to show the window on (DISPLAY is not set)\n");
        return 1;
    }
    CKeltoVyrnToolApp app(argc, argv);
    // Qt has taken its own options out of argv; whatever is left is not an option of ours.
    if (argc > 1) {
        std::fprintf(stderr, "vyrntool: %s: %s\n", argv[1][0] == '-' ? "unknown option" : "unexpected argument",
                     argv[1]);
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    CKeltoVyrnToolApp::PrepareStartup();
    app.InitInstance();
    return 0;
}
