#include <QScreen>
#include <QThread>

#include "AppGlobals.h"
#include "Application.h"
#include "MainForm.h"
#include "SplashForm.h"

int main(int argc, char** argv) {
    // 1. Application-wide settings before any window exists.
    TApplication application(argc, argv);
    installPaletteColorResolver();

    // 2-3. The splash, painted once, then a blocking wait: no messages are processed.
    auto* splash = new TFrmSplash();
    splash->show();
    splash->repaint();
    QApplication::processEvents();
    QThread::msleep(3500);

    // 5. The main window, visible and maximized from its creation on.
    MainForm = new TMainForm();
    MainForm->showMaximized();
    // Without a window manager (a bare virtual display) nothing maximizes: fill the screen ourselves.
    if (!MainForm->isMaximized()) MainForm->setGeometry(MainForm->screen()->availableGeometry());

    // 6. The splash goes.
    delete splash;

    // 7. The message loop until the main window closes.
    const int rc = TApplication::exec();
    delete MainForm;
    return rc;
}
