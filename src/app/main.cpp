#include "app/Application.h"
#include "app/Startup.h"

int main(int argc, char** argv) {
    // 1. Application-wide settings before any window exists.
    vtl::TApplication application(argc, argv);
    vtl::installPaletteColorResolver();
    return vtl::RunVistranel();
}
