#include "app/Application.h"
#include "app/Startup.h"

int main(int argc, char** argv) {
    // 1. Application-wide settings before any window exists.
    TApplication application(argc, argv);
    installPaletteColorResolver();
    return RunVistranel();
}
