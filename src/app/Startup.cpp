#include "app/Startup.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QThread>

#include "app/AppGlobals.h"
#include "app/MainForm.h"
#include "app/PowerForm.h"
#include "ui/ResizeDialog.h"
#include "ui/RotateDialog.h"
#include "app/SplashForm.h"
#include "view/ZoomPropDialog.h"

int RunVistranel(int splashMillis) {
    // 2-3. The splash, painted once, then a blocking wait: no messages are processed.
    auto* splash = new TFrmSplash();
    splash->show();
    splash->repaint();
    QApplication::processEvents();
    if (splashMillis > 0) QThread::msleep(static_cast<unsigned long>(splashMillis));

    // 4. The login form, hidden: creating it opens the user database and loads
    // the user names. A database that does not open ends the program here.
    Tfrmpower* frmpower = nullptr;
    try {
        frmpower = new Tfrmpower(nullptr, vtl::sessionKeys(app::kHelpFile.toStdString()));
    } catch (const std::exception& e) {
        delete splash;
        app::showError(nullptr, QString::fromUtf8(e.what()));
        return 1;
    }

    // 5. The main window, visible and maximized from its creation on.
    MainForm = new TMainForm();
    // Without a window manager (a bare virtual display) nothing maximizes, so the
    // normal geometry covers the screen too.
    MainForm->setGeometry(MainForm->screen()->availableGeometry());
    MainForm->showMaximized();

    // The long-lived dialogs, hidden until their commands show them.
    new TfRotate(MainForm);
    new TfResize(MainForm);
    new TfZProp(MainForm);
    MainForm->dicomReader();

    // 6. The splash goes.
    delete splash;

    // 7. The message loop until the main window closes.
    const int rc = QApplication::exec();
    delete MainForm;
    delete frmpower;
    return rc;
}
