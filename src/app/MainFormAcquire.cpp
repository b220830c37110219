// File > select the scanner and File > acquire: pictures from scanners and
// cameras through SANE, into the active document.
#include "acquire/AcquireError.h"
#include "acquire/DataSource.h"
#include "acquire/SaneScan.h"
#include "app/AppGlobals.h"
#include "app/ChildWin.h"
#include "app/MainForm.h"
#include "ui/AcquireDialogs.h"
#include "view/ImageView.h"

#include <QEventLoop>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProgressDialog>
#include <atomic>
#include <thread>

namespace vtl {
namespace {

// The document's choice of source lives with its view, made on first use and
// gone when the document closes.
class AcquireState : public QObject {
public:
    explicit AcquireState(QObject* parent) : QObject(parent) { setObjectName(QStringLiteral("AcquireState")); }
    TDataSource source;
};

TDataSource& sourceOf(TMDIChild* d) {
    for (QObject* c : d->ImageView1->children())
        if (auto* s = dynamic_cast<AcquireState*>(c)) return s->source;
    return (new AcquireState(d->ImageView1))->source;
}

// Scans off the interface thread, the program's windows disabled and the
// device's progress shown with a way to cancel; the event loop keeps turning.
ScanResult scanWithIndicator(TMainForm* form, SaneDevice& dev, TImageBuffer& picture, const ProgressFn& progress) {
    QProgressDialog indicator(QStringLiteral("正在获取影像..."), QStringLiteral("取消"), 0, 100);
    indicator.setObjectName(QStringLiteral("AcquireProgress"));
    indicator.setWindowTitle(QString::fromStdString(dev.name()));
    indicator.setWindowModality(Qt::ApplicationModal);
    indicator.setMinimumDuration(0);
    indicator.setAutoClose(false);
    indicator.setAutoReset(false);
    std::atomic<bool> cancel{false};
    QObject::connect(&indicator, &QProgressDialog::canceled, [&cancel] { cancel = true; });
    QObject::connect(&indicator, &QDialog::rejected, [&cancel] { cancel = true; });  // Escape
    form->setEnabled(false);
    indicator.show();

    QEventLoop loop;
    ScanResult result;
    std::thread worker([&] {
        try {
            int shown = -2;
            result = scanPicture(dev, picture, [&](int percent) {
                // One event per change: a device may send thousands of small strips.
                if (percent == shown) return !cancel.load();
                shown = percent;
                QMetaObject::invokeMethod(&loop, [&, percent] {
                    if (percent < 0) {
                        indicator.setRange(0, 0);  // height unknown: busy
                    } else {
                        indicator.setValue(percent);
                        if (progress) progress(percent);
                    }
                }, Qt::QueuedConnection);
                return !cancel.load();
            });
        } catch (const std::exception& e) {
            result = {ScanStatus::Failed, e.what()};
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    form->setEnabled(true);
    return result;
}

}  // namespace

void TMainForm::Selectscanner1Click() {
    TMDIChild* d = activeDocument();
    if (!d) return;
    TDataSource& source = sourceOf(d);
    const auto list = TDataSource::sources();
    if (list.empty()) {
        app::showMessage(this, QStringLiteral("没有找到扫描仪或相机。"));
        return;
    }
    TSourceSelectDialog dlg(list, source.index(), this);
    dlg.exec();
    // A cancelled dialog gives an empty name, which takes the first source.
    source.choose(dlg.chosenName().toStdString(), list);
}

void TMainForm::Acquire1Click() {
    TMDIChild* d = activeDocument();
    if (!d) return;
    QPointer<QMdiSubWindow> previous = mdiArea()->activeSubWindow();
    TImageView* view = d->ImageView1;
    Document& doc = view->document();
    std::unique_ptr<SaneDevice> dev;
    try {
        dev = sourceOf(d).open();
    } catch (const AcquireError&) {
        // A source that will not open leaves the picture as it was.
    }
    if (dev) {
        applyFixedSettings(*dev);
        TDeviceOptionsDialog options(*dev, QString::fromStdString(dev->name()), this);
        if (options.exec() == QDialog::Accepted) {
            TImageBuffer picture;
            const ScanResult r = scanWithIndicator(this, *dev, picture, doc.progress);
            if (r.status == ScanStatus::Done) {
                // The undo store held a picture from before the scan; Undo
                // must not bring that back over the scanned one.
                doc.undo().clear();
                doc.image() = std::move(picture);
            } else if (r.status == ScanStatus::Failed) {
                app::showMessage(this, QStringLiteral("获取影像失败: ") + QString::fromLocal8Bit(r.message.c_str()));
            }
        }
    }
    // Whatever happened, the document counts as changed and the bar shows 100.
    view->setFocus();
    view->imageReplaced();
    if (doc.progress) doc.progress(100);
    setProgress(100);
    if (previous) mdiArea()->setActiveSubWindow(previous);
}

}  // namespace vtl
