// The effects and colour-adjust commands through the main window: the dialog
// from the menu and the tool bar, OK, Cancel, "<<" and the pictures the
// commands refuse.
#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "AppTestSupport.h"

#include "app/AppGlobals.h"
#include "app/ChildWin.h"
#include "app/MainForm.h"
#include "ui/EffectWidgets.h"
#include "ui/PreviewsDialog.h"
#include "view/ImageView.h"
#include "support/ModalDialog.h"

using namespace vtl;

namespace {

// Byte 0 is x*5, byte 1 is y*9 and byte 2 is 100+x+y, each cut to 8 bits, so neighbouring pixels
// differ and effects have detail to work on.
TImageBuffer gradient(int w, int h) {
    TImageBuffer b(w, h, PixelFormat::Rgb24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = b.scanline(y) + 3 * x;
            p[0] = static_cast<std::uint8_t>(x * 5);
            p[1] = static_cast<std::uint8_t>(y * 9);
            p[2] = static_cast<std::uint8_t>(100 + x + y);
        }
    return b;
}

// The arguments follow storage order, blue then green then red, as the scanline bytes p[0], p[1],
// p[2].
TImageBuffer uniform(int w, int h, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
    TImageBuffer img(w, h, PixelFormat::Rgb24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = img.scanline(y) + 3 * x;
            p[0] = b;
            p[1] = g;
            p[2] = r;
        }
    return img;
}

// Makes current the page whose widget has a "tag" property equal to tag. If several pages match,
// the last one wins; if none does, the current page stays.
void choosePage(TfPreviews* d, int tag) {
    for (int i = 0; i < d->PageControl1->count(); ++i)
        if (d->PageControl1->widget(i)->property("tag").toInt() == tag) d->PageControl1->setCurrentIndex(i);
}

}  // namespace

class EffectsCommandsTest : public QObject {
    Q_OBJECT

    TMainForm* form = nullptr;
    QTemporaryDir dir;
    QStringList errors;

    // The static counter keeps names unique across tests. Modified is cleared because replacing
    // the image sets it, and the tests check whether a command sets it again.
    TMDIChild* newDocument(const TImageBuffer& img) {
        static int n = 0;
        TMDIChild* d = form->OpenDocument(QStringLiteral("New%1.jpg").arg(++n), true);
        d->ImageView1->image() = img;
        d->ImageView1->imageReplaced();
        d->Modified = false;
        return d;
    }

    // qFatal ends the whole run at once; otherwise a missing action would show up later as a null
    // pointer call.
    QAction* action(const char* name) const {
        auto* a = form->findChild<QAction*>(QString::fromLatin1(name));
        if (!a) qFatal("no action %s", name);
        return a;
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        QDir::setCurrent(dir.path());
        // No lets cleanup close modified documents without saving.
        app::questionHook() = [](QWidget*, const QString&) { return QMessageBox::No; };
        app::errorHook() = [this](QWidget*, const QString& text) { errors << text; };
        app::messageHook() = [this](QWidget*, const QString& text) { errors << text; };
        form = showMainForm();
    }

    void cleanup() {
        closeAllDocuments(form);
        // The failure message lists every collected text, one per line.
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
        errors.clear();
    }

    void cleanupTestCase() {
        delete form;
        MainForm = nullptr;
    }

    void commandsAreDocumentCommands() {
        // With no documents open, the document commands and their tool bar buttons are off; one
        // open document turns them on.
        QVERIFY(!action("Effects1")->isEnabled());
        QVERIFY(!form->SpeedButton2->isEnabled());
        TMDIChild* d = newDocument(gradient(8, 6));
        QVERIFY(action("Effects1")->isEnabled());
        QVERIFY(action("ColorAdjust1")->isEnabled());
        QVERIFY(form->SpeedButton4->isEnabled());
        Q_UNUSED(d);
    }

    // The first page shown is contrast at its default, which leaves the pixels as they were. OK
    // still records a "Previews" undo step and marks the document modified.
    void okWithDefaultContrastKeepsPixelsButSavesUndo() {
        TMDIChild* d = newDocument(gradient(30, 20));
        const TImageBuffer before = d->ImageView1->image();
        form->ProgressBar1->setValue(60);
        QString firstTab;
        test::whenShown<TfPreviews>([&](TfPreviews* dlg) {
            firstTab = dlg->PageControl1->tabText(dlg->PageControl1->currentIndex());
            // Lets the running preview finish before OK is pressed.
            dlg->waitForPreview();
            dlg->OKButton->click();
        });
        form->SpeedButton4->click();  // the tool bar's Color Adjust
        QTRY_VERIFY(!d->ImageView1->document().busy());
        QCOMPARE(firstTab, QStringLiteral("对比度"));
        QVERIFY(d->ImageView1->image().samePixels(before));
        QCOMPARE(d->ImageView1->document().undo().captions().back(), std::string("Previews"));
        QVERIFY(d->Modified);
        QCOMPARE(form->ProgressBar1->value(), 0);
    }

    // A flip chosen on the rotate page and then cancelled changes nothing and records no undo
    // step, but the bar still ends at 0.
    void cancelChangesNothing() {
        TMDIChild* d = newDocument(gradient(30, 20));
        const TImageBuffer before = d->ImageView1->image();
        form->ProgressBar1->setValue(40);
        test::whenShown<TfPreviews>([](TfPreviews* dlg) {
            choosePage(dlg, epRotate);
            dlg->FlipHButton->setChecked(true);
            dlg->CancelButton->click();
        });
        action("Effects1")->trigger();
        QVERIFY(d->ImageView1->image().samePixels(before));
        QVERIFY(!d->ImageView1->document().undo().canUndo());
        QVERIFY(!d->Modified);
        QCOMPARE(form->ProgressBar1->value(), 0);
    }

    // The two kinds of picture for which both commands refuse to open their dialog: a 1-bit one
    // and a 1x1 one.
    void refusedPicturesShowNothing_data() {
        QTest::addColumn<bool>("blackAndWhite");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("1-bit") << true << 12 << 8;
        QTest::newRow("1 x 1") << false << 1 << 1;
    }

    void refusedPicturesShowNothing() {
        QFETCH(bool, blackAndWhite);
        QFETCH(int, width);
        QFETCH(int, height);
        TMDIChild* d = newDocument(blackAndWhite ? TImageBuffer(width, height, PixelFormat::Bw1) : gradient(width, height));
        const TImageBuffer before = d->ImageView1->image();
        bool shown = false;
        for (const char* command : {"Effects1", "ColorAdjust1"}) {
            // The zero timer fires inside the dialog's exec if a dialog opens. Otherwise it fires
            // in processEvents below, finds no modal dialog, and leaves shown false.
            QTimer::singleShot(0, [&shown] {
                if (auto* dlg = qobject_cast<TfPreviews*>(QApplication::activeModalWidget())) {
                    shown = true;
                    dlg->reject();
                }
            });
            action(command)->trigger();
            // Runs the pending timer before the next command queues its own.
            QCoreApplication::processEvents();
        }
        QVERIFY(!shown);
        QVERIFY(d->ImageView1->image().samePixels(before));
        QVERIFY(!d->ImageView1->document().undo().canUndo());
        QVERIFY(!d->Modified);
    }

    void copyToSourceThenOK() {
        // Every pixel is blue 10, green 20, red 30.
        TMDIChild* d = newDocument(uniform(16, 10, 10, 20, 30));
        test::whenShown<TfPreviews>([](TfPreviews* dlg) {
            choosePage(dlg, epRGB);
            // RGBSliders[0] adds to red, so red becomes 30+50 = 80 in the preview.
            dlg->RGBSliders[0]->setValue(50);
            // "<<" copies the preview into the source picture in the background, so the test waits
            // for the source view to be idle.
            dlg->CopyButton->click();
            QTRY_VERIFY(!dlg->PreviewSource->document().busy());
            QVERIFY(dlg->sourceChanged());
            // "<<" resets every page.
            QCOMPARE(dlg->RGBSliders[0]->value(), 0);
            const std::uint8_t* p = dlg->sourcePicture().scanline(0);
            QCOMPARE(int(p[2]), 80);
            dlg->RGBSliders[2]->setValue(5);  // blue + 5 over the changed source
            dlg->waitForPreview();
            dlg->OKButton->click();
        });
        action("ColorAdjust1")->trigger();
        QTRY_VERIFY(!d->ImageView1->document().busy());
        // The bottom-right pixel (15,9) shows both changes: blue 10+5 = 15, green 20 unchanged,
        // and the red 80 kept from the copied source.
        const std::uint8_t* p = d->ImageView1->image().scanline(9) + 3 * 15;
        QCOMPARE(int(p[0]), 15);
        QCOMPARE(int(p[1]), 20);
        QCOMPARE(int(p[2]), 80);
        QCOMPARE(d->ImageView1->document().undo().captions().back(), std::string("Previews"));
    }

    void presetThroughTheDialog() {
        TMDIChild* d = newDocument(uniform(12, 9, 90, 120, 150));
        test::whenShown<TfPreviews>([](TfPreviews* dlg) {
            // Effects opens on the user filter page.
            QCOMPARE(dlg->activeTag(), int(epUserFilter));
            const auto items = dlg->PresetList->findItems(QStringLiteral("Edges"), Qt::MatchExactly);
            QCOMPARE(items.size(), 1);
            dlg->PresetList->setCurrentItem(items[0]);
            dlg->OKButton->click();
        });
        action("Effects1")->trigger();
        QTRY_VERIFY(!d->ImageView1->document().busy());
        // A single-colour picture has no edges, so the "Edges" preset turns every pixel black.
        QVERIFY(d->ImageView1->image().samePixels(uniform(12, 9, 0, 0, 0)));
        QVERIFY(d->Modified);
    }
};

QTEST_MAIN(EffectsCommandsTest)
#include "EffectsCommandsTest.moc"
