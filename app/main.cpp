#include "app/KeltoVyrnToolApp.h"

#include "VersionStamp.h"
#include "support/StandardStreams.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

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
            std::fputs("Usage: vyrntool [--help | --version]\n"
                       "Opens the window of the VyrnM1 Configuration Tool.\n",
                       stdout);
            return 0;
        }
    }
    // Without any display Qt would abort with a page of text; one line says it better.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) {
        std::fprintf(stderr, "vyrntool: no display to show the window on (DISPLAY is not set)\n");
        return 1;
    }
    CKeltoVyrnToolApp::PrepareStartup();
    CKeltoVyrnToolApp app(argc, argv);
    app.InitInstance();
    return 0;
}
