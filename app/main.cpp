#include "app/KeltoVyrnToolApp.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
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
