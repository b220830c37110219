/*
 * Qt tests of the main form's select-scanner and acquire commands against the SANE test devices.
 * One main form serves every test. whenShown callbacks answer the dialogs, hooks collect errors
 * and messages instead of showing them, and cleanup closes all documents and restores the
 * configuration. Each test checks the active document's picture, its Modified flag, the progress
 * bar and the collected messages.
 */
#include "AppTestSupport.h"
#include "acquire/SaneDevice.h"
#include "support/ModalDialog.h"
#include "support/SaneTestConfig.h"
#include "ui/AcquireDialogs.h"
#include "view/ImageView.h"

#include <QApplication>
#include <QListWidget>
#include <QMdiArea>
#include <QMessageBox>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

using namespace vtl;

class AcquireCommandsTest : public QObject {
    Q_OBJECT

private:
    TMainForm* form = nullptr;
    QTemporaryDir dir;
    QStringList messages;

    // The 5 x 4 picture with a marked first byte, Modified cleared and progress at 0 let each test
    // tell what the command changed.
    TMDIChild* newDocument() {
        TMDIChild* d = form->OpenDocument(QStringLiteral("New1.jpg"), true);
        TImageBuffer img(5, 4);
        img.scanline(0)[0] = 9;
        d->ImageView1->image() = img;
        d->ImageView1->imageReplaced();
        d->Modified = false;
        form->setProgress(0);
        return d;
    }

    // File > acquire, the device's dialog set to `options`, then "扫描" (or
    // "取消" when `scan` is false).
    void acquire(const std::vector<std::pair<std::string, std::string>>& options, bool scan = true) {
        // The handler is registered before the command runs, because the dialog is answered while
        // trigger() is still running, and the result is checked right after. The handler sets the
        // options on the dialog's own device, then scans or cancels.
        test::whenShown<TDeviceOptionsDialog>([options, scan](TDeviceOptionsDialog* d) {
            for (const auto& [k, v] : options) d->device().setText(k, v);
            if (scan) d->accept();
            else d->reject();
        });
        form->Acquire1->trigger();
    }

private slots:
    void initTestCase() {
        sanetest::useSaneConfig(true);
        QVERIFY(dir.isValid());
        QDir::setCurrent(dir.path());
        // Questions are always answered No, and error and message texts go into messages, so no
        // box blocks the run.
        app::questionHook() = [](QWidget*, const QString&) { return QMessageBox::No; };
        app::errorHook() = [this](QWidget*, const QString& text) { messages << text; };
        app::messageHook() = [this](QWidget*, const QString& text) { messages << text; };
        form = showMainForm();
    }

    void cleanup() {
        closeAllDocuments(form);
        messages.clear();
        // Restored because some tests switch the private configuration off.
        sanetest::useSaneConfig(true);
    }

    void cleanupTestCase() {
        delete form;
        // The global MainForm is cleared along with the deleted form.
        MainForm = nullptr;
    }

    void theCommandsAreDocumentCommands() {
        // Both commands stay disabled until a document is open.
        QVERIFY(!form->Selectscanner1->isEnabled());
        QVERIFY(!form->Acquire1->isEnabled());
        newDocument();
        QVERIFY(form->Selectscanner1->isEnabled());
        QVERIFY(form->Acquire1->isEnabled());
    }

    void acquireReplacesThePictureOfTheActiveDocument_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("depth");
        QTest::addColumn<int>("format");
        // The format column holds the PixelFormat as an int. Grey arrives as 24-bit, the same as
        // colour.
        QTest::newRow("colour") << "Color" << "8" << int(PixelFormat::Rgb24);
        QTest::newRow("grey") << "Gray" << "8" << int(PixelFormat::Rgb24);
        QTest::newRow("line art") << "Gray" << "1" << int(PixelFormat::Bw1);
    }
    void acquireReplacesThePictureOfTheActiveDocument() {
        QFETCH(QString, mode);
        QFETCH(QString, depth);
        QFETCH(int, format);
        TMDIChild* d = newDocument();
        form->Clear1Click();  // leaves an undo state from before the scan
        QVERIFY(form->Undo1->isEnabled());
        acquire({{"mode", mode.toStdString()}, {"depth", depth.toStdString()}, {"resolution", "20"},
                 {"test-picture", "Grid"}});
        const TImageBuffer& img = d->ImageView1->image();
        QCOMPARE(int(img.format()), format);
        // At 20 dpi the expected picture is 78 x 39, exactly twice the 39 x 19 that the scan tests
        // get at 10 dpi over 100 x 50 mm.
        QCOMPARE(img.width(), 78);
        QCOMPARE(img.height(), 39);
        QCOMPARE(img.dpiX, 20.0);
        QCOMPARE(img.dpiY, 20.0);
        if (img.format() == PixelFormat::Bw1) {
            QVERIFY(img.bit(0, 0));
        } else {
            // Bytes 0 and 2 are the blue and red of the top-left pixel, which is white in the
            // grid.
            QCOMPARE(int(img.scanline(0)[0]), 255);
            QCOMPARE(int(img.scanline(0)[2]), 255);
        }
        QVERIFY(d->Modified);
        QVERIFY(!form->Undo1->isEnabled());  // Undo does not bring the old picture back
        QCOMPARE(form->ProgressBar1->value(), 100);
        // The scan keeps the document's name and leaves it active.
        QCOMPARE(d->name(), QStringLiteral("New1.jpg"));
        QCOMPARE(form->activeDocument(), d);
        QVERIFY(form->isEnabled());
        QVERIFY(messages.isEmpty());
    }

    void closingTheDevicesDialogKeepsThePictureButMarksTheDocument() {
        TMDIChild* d = newDocument();
        const TImageBuffer before = d->ImageView1->image();
        // Cancelling the device's dialog still marks the document and fills the progress bar.
        acquire({{"mode", "Color"}}, false);
        QVERIFY(d->ImageView1->image().samePixels(before));
        QVERIFY(d->Modified);
        QCOMPARE(form->ProgressBar1->value(), 100);
        QVERIFY(messages.isEmpty());
    }

    void aCancelledScanKeepsThePicture() {
        TMDIChild* d = newDocument();
        const TImageBuffer before = d->ImageView1->image();
        // Cancelled on the device's side, part-way through the picture.
        acquire({{"read-limit", "1"}, {"read-limit-size", "64"}, {"read-return-value", "SANE_STATUS_CANCELLED"}});
        QVERIFY(d->ImageView1->image().samePixels(before));
        QVERIFY(d->Modified);
        QCOMPARE(form->ProgressBar1->value(), 100);
        QVERIFY(form->isEnabled());
        QVERIFY(messages.isEmpty());
    }

    void aDeviceErrorIsReported() {
        TMDIChild* d = newDocument();
        const TImageBuffer before = d->ImageView1->image();
        // A jammed device gives exactly one reported error, and the picture is kept.
        acquire({{"read-return-value", "SANE_STATUS_JAMMED"}});
        QVERIFY(d->ImageView1->image().samePixels(before));
        QCOMPARE(messages.size(), 1);
    }

    void theChosenSourceIsTheDocumentsOwn() {
        TMDIChild* first = newDocument();
        test::whenShown<TSourceSelectDialog>([](TSourceSelectDialog* dlg) {
            // Both test devices are listed, and a document that has not chosen yet starts on the
            // first.
            QCOMPARE(dlg->SourceList->count(), 2);
            QCOMPARE(dlg->SourceList->currentRow(), 0);
            dlg->SourceList->setCurrentRow(1);
            dlg->accept();
        });
        form->Selectscanner1->trigger();
        std::string used;
        test::whenShown<TDeviceOptionsDialog>([&used](TDeviceOptionsDialog* dlg) {
            // The device the options dialog holds shows which source Acquire used.
            used = dlg->device().name();
            dlg->reject();
        });
        form->Acquire1->trigger();
        // The second source chosen above is used by this document's acquire.
        QCOMPARE(used, std::string("test:1"));

        // Another document starts with the first source; the first keeps its own.
        form->OpenDocument(QStringLiteral("New2.jpg"), true);
        test::whenShown<TDeviceOptionsDialog>([&used](TDeviceOptionsDialog* dlg) {
            used = dlg->device().name();
            dlg->reject();
        });
        form->Acquire1->trigger();
        QCOMPARE(used, std::string("test:0"));
        form->mdiArea()->setActiveSubWindow(first);
        test::whenShown<TSourceSelectDialog>([](TSourceSelectDialog* dlg) {
            // The first document still remembers its own choice of the second source.
            QCOMPARE(dlg->SourceList->currentRow(), 1);
            dlg->reject();  // cancelled: the first source
        });
        form->Selectscanner1->trigger();
        test::whenShown<TDeviceOptionsDialog>([&used](TDeviceOptionsDialog* dlg) {
            used = dlg->device().name();
            dlg->reject();
        });
        form->Acquire1->trigger();
        // Cancelling the source dialog falls back to the first source, "test:0".
        QCOMPARE(used, std::string("test:0"));
    }

    void withNoDeviceChoosingSaysSo() {
        // With no backend, choosing a source reports that no device was found.
        sanetest::useSaneConfig(false);
        TMDIChild* d = newDocument();
        form->Selectscanner1->trigger();
        QCOMPARE(messages, QStringList{QStringLiteral("没有找到扫描仪或相机。")});
        // Acquire has nothing to open: the picture stays, the document is marked.
        messages.clear();
        const TImageBuffer before = d->ImageView1->image();
        form->Acquire1->trigger();
        QVERIFY(d->ImageView1->image().samePixels(before));
        QVERIFY(d->Modified);
        QCOMPARE(form->ProgressBar1->value(), 100);
        QVERIFY(messages.isEmpty());
    }
};

QTEST_MAIN(AcquireCommandsTest)
#include "AcquireCommandsTest.moc"
