#include "app/Startup.h"

#include <QApplication>
#include <QFrame>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <QThread>
#include <utility>

#include "app/AppGlobals.h"
#include "core/ThreadPool.h"
#include "app/MainForm.h"
#include "app/PowerForm.h"
#include "ui/ColorSelDialog.h"
#include "ui/ConvBWDialog.h"
#include "ui/HiddenTextForm.h"
#include "ui/HistogramDialog.h"
#include "ui/MergeDialog.h"
#include "ui/ResizeDialog.h"
#include "ui/RotateDialog.h"
#include "app/SplashForm.h"
#include "view/ZoomPropDialog.h"

namespace vtl {

bool loginRequired() {
    const QSettings settings(QStringLiteral("Vistranel"), QStringLiteral("vistranel"));
    // A value with a comma reads as a list; joined, it still counts as set.
    const QString v =
        settings.value(QStringLiteral("RequireLogin")).toStringList().join(QLatin1Char(',')).trimmed().toLower();
    return !(v.isEmpty() || v == QLatin1String("false") || v == QLatin1String("0") || v == QLatin1String("no") ||
             v == QLatin1String("off"));
}

int threadSetting() {
    const QSettings settings(QStringLiteral("Vistranel"), QStringLiteral("vistranel"));
    bool ok = false;
    const int n = settings.value(QStringLiteral("Threads")).toString().trimmed().toInt(&ok);
    return ok && n > 0 ? n : 0;
}

void openStartupFiles(TMainForm* form, const QStringList& files) {
    for (const QString& f : files) {
        try {
            if (form->Panel3->isVisible()) form->Panel3->hide();
            form->OpenDocument(f, false);
        } catch (const std::exception& e) {
            app::showError(form, QString::fromLocal8Bit(e.what()));
        }
    }
}

int RunVistranel(int splashMillis, const QStringList& files) {
    // The picture operations use as many threads as the setting allows.
    setThreadLimit(threadSetting());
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
    // With the login required the form is shown first, on its own: a check that is not
    // passed (Cancel, its close box, too many wrong passwords) ends the program here.
    if (vtl::loginRequired()) {
        delete splash;
        splash = nullptr;
        int endCode = Tfrmpower::kExitCancelled;
        auto endApplication = std::exchange(frmpower->endApplication, [&endCode, frmpower](int code) {
            endCode = code;
            frmpower->reject();
        });
        const bool passed = frmpower->exec() == QDialog::Accepted;
        frmpower->endApplication = std::move(endApplication);
        if (!passed) {
            delete frmpower;
            return endCode;
        }
    }

    // 5. The main window, visible and maximized from its creation on.
    MainForm = new TMainForm();
    // Without a window manager (a bare virtual display) nothing maximizes, so the
    // normal geometry covers the screen too.
    MainForm->setGeometry(MainForm->screen()->availableGeometry());
    MainForm->showMaximized();

    // The long-lived dialogs, hidden until their commands show them.
    new TfColorSel(MainForm);
    new TfRotate(MainForm);
    new TfMergeDialog(MainForm);
    new TfHistogram(MainForm);
    new TfConvBW(MainForm);
    new TfResize(MainForm);
    new TfZProp(MainForm);
    new TForm1(MainForm);
    MainForm->dicomReader();

    // 6. The splash goes.
    delete splash;
    // The command line's files open from the message loop, as if chosen in File > Open.
    if (!files.isEmpty())
        QMetaObject::invokeMethod(MainForm, [files] { openStartupFiles(MainForm, files); }, Qt::QueuedConnection);

    // 7. The message loop until the main window closes.
    const int rc = QApplication::exec();
    delete MainForm;
    delete frmpower;
    return rc;
}

}  // namespace vtl
