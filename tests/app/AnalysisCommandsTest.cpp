// The analysing commands through the main window: the colour count message,
// the channel documents and their captions, the histogram dialog kept between
// uses, and edge detection with its undo state.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "AppTestSupport.h"

#include "app/AppGlobals.h"
#include "app/ChildWin.h"
#include "app/MainForm.h"
#include "ui/HistogramBox.h"
#include "ui/HistogramDialog.h"
#include "view/ImageView.h"
#include "support/ModalDialog.h"

using namespace vtl;

namespace {

// Builds a w×h buffer with every pixel the same colour, stored as three bytes per pixel in blue,
// green, red order. For example, filled(6, 4, 255, 0, 0) gives 24 pixels whose bytes are 0, 0,
// 255.
vtl::TImageBuffer filled(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    vtl::TImageBuffer img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = img.scanline(y) + 3 * x;
            p[0] = b;
            p[1] = g;
            p[2] = r;
        }
    return img;
}

}  // namespace

// One main window is shared by every test slot. Each slot opens its own documents, and cleanup
// closes them again.
class AnalysisCommandsTest : public QObject {
    Q_OBJECT

    TMainForm* form = nullptr;
    QTemporaryDir dir;
    // Holds error texts, prefixed with "error: ", and plain messages in the order they arrive. The
    // comparisons below need them in order, and cleanup empties the list after each test.
    QStringList messages;

    // Opens a document under a fresh "NewN.jpg" name. The static counter keeps names distinct for
    // the whole run. The document's image is then swapped for img, and Modified is cleared so
    // later checks see only what the command under test did.
    TMDIChild* newDocument(const vtl::TImageBuffer& img) {
        static int n = 0;
        TMDIChild* d = form->OpenDocument(QStringLiteral("New%1.jpg").arg(++n), true);
        d->ImageView1->image() = img;
        d->ImageView1->imageReplaced();
        d->Modified = false;
        return d;
    }

    // Finds a menu action by its object name, triggers it, and waits for the document to become
    // idle. A failed QVERIFY here records the failure and returns from run alone.
    void run(const char* name, TMDIChild* d) {
        auto* a = form->findChild<QAction*>(QString::fromLatin1(name));
        QVERIFY(a);
        a->trigger();
        // QTRY_VERIFY keeps processing events until the condition holds or it times out. This
        // gives work done off the interface thread time to finish before the test reads results.
        QTRY_VERIFY(!d->ImageView1->document().busy());
    }

    // Looks a document window up by its caption from name(). The first match wins, and nullptr
    // means no window has that caption.
    TMDIChild* window(const QString& caption) const {
        for (TMDIChild* w : form->findChildren<TMDIChild*>())
            if (w->name() == caption) return w;
        return nullptr;
    }

private slots:
    // The temporary folder becomes the current folder so that files written during the tests land
    // there. Question dialogs always answer No, and errors and messages are recorded in place of
    // being shown.
    void initTestCase() {
        QVERIFY(dir.isValid());
        QDir::setCurrent(dir.path());
        app::questionHook() = [](QWidget*, const QString&) { return QMessageBox::No; };
        app::errorHook() = [this](QWidget*, const QString& text) { messages << QStringLiteral("error: ") + text; };
        app::messageHook() = [this](QWidget*, const QString& text) { messages << text; };
        form = showMainForm();
    }

    // Modified is cleared before each close so closing asks nothing. Flushing DeferredDelete makes
    // sure deleted windows are really gone before the next test's findChildren lookups.
    void cleanup() {
        for (TMDIChild* w : form->findChildren<TMDIChild*>()) {
            w->Modified = false;
            w->close();
        }
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        messages.clear();
    }

    void cleanupTestCase() {
        delete form;
        // Clears the global pointer so nothing keeps using the deleted window.
        MainForm = nullptr;
    }

    // The first document window is named "MDIChild", and its channel windows take its name plus a
    // channel suffix. The channel windows start unmodified, have no undo history, and do not grow
    // ListBox1.
    void channelDocumentsOfTheFirstWindows() {
        TMDIChild* first = newDocument(filled(6, 4, 255, 0, 0));
        QCOMPARE(first->objectName(), QStringLiteral("MDIChild"));
        const int listed = form->ListBox1->count();
        run("GetHSVchannels1", first);
        for (const char* suffix : {" Hue", " Saturation", " Value"}) {
            TMDIChild* w = window(QStringLiteral("MDIChild") + QLatin1String(suffix));
            QVERIFY2(w, suffix);
            QVERIFY(!w->Modified);
            QVERIFY(!w->ImageView1->document().undo().canUndo());
        }
        QCOMPARE(form->ListBox1->count(), listed);
        // Pure red (255, 0, 0) has full saturation, so its Saturation channel pixel must read 255.
        const std::uint8_t* sat = window(QStringLiteral("MDIChild Saturation"))->ImageView1->image().scanline(1);
        QCOMPARE(int(sat[0]), 255);
        QVERIFY(!first->Modified);
        QCOMPARE(form->ProgressBar1->value(), 0);

        // A second document window takes the next free internal name.
        TMDIChild* second = newDocument(filled(6, 4, 200, 100, 50));
        // The second window's internal name has a numbered suffix, so its channel captions are
        // built from base and not from "MDIChild".
        QCOMPARE(second->objectName().left(9), QStringLiteral("MDIChild_"));
        run("GetRGBchannels1", second);
        const QString base = second->objectName();
        const int expected[] = {200, 100, 50};
        int i = 0;
        for (const char* suffix : {" Red", " Green", " Blue"}) {
            TMDIChild* w = window(base + QLatin1String(suffix));
            QVERIFY2(w, suffix);
            // This reads row 3, column 5, the last pixel of the 6-wide picture. Each channel
            // window holds its value in both the first and third bytes, for example 200, 200 in
            // the Red window.
            const std::uint8_t* p = w->ImageView1->image().scanline(3) + 3 * 5;
            QCOMPARE(int(p[0]), expected[i]);
            QCOMPARE(int(p[2]), expected[i]);
            ++i;
        }
        QCOMPARE(window(base + QStringLiteral(" Red"))->ImageView1->zoom(), 100.0);
        QVERIFY(messages.isEmpty());
    }

    // A uniform 7×5 picture counts 1 colour, and an 8×8 one-bit picture counts 2. Counting does
    // not mark the document modified.
    void countColoursMessage() {
        TMDIChild* d = newDocument(filled(7, 5, 10, 20, 30));
        run("Calccolornumber1", d);
        // The message is compared word for word, so any change to its wording breaks this check.
        QCOMPARE(messages, QStringList{QStringLiteral("The active images has 1 colors.")});
        messages.clear();
        vtl::TImageBuffer bw(8, 8, vtl::PixelFormat::Bw1);
        TMDIChild* b = newDocument(bw);
        run("Calccolornumber1", b);
        QCOMPARE(messages, QStringList{QStringLiteral("The active images has 2 colors.")});
        QVERIFY(!b->Modified);
    }

    void histogramKeepsItsChoices() {
        auto* dlg = form->findChild<TfHistogram*>();
        // The dialog gets form as its parent, so the findChild lookup above finds it in later
        // runs.
        if (!dlg) dlg = new TfHistogram(form);  // start-up makes it in the program
        TMDIChild* d = newDocument(filled(5, 3, 200, 100, 50));
        vtl::test::whenShown<TfHistogram>([](TfHistogram* h) {
            // All 5×3 = 15 pixels have red 200, so that histogram bin holds 15.
            QCOMPARE(h->HistogramBox1->histogram().red[200], 15u);
            h->ComboBox1->setCurrentIndex(2);
            h->ComboBox2->setCurrentIndex(1);
            h->Button1->click();
        });
        run("Histogram1", d);
        // The second opening must show the choices made in the first. The expected values show
        // that ComboBox1 index 2 maps to hkGreen and ComboBox2 index 1 maps to hsLines.
        vtl::test::whenShown<TfHistogram>([](TfHistogram* h) {
            QCOMPARE(h->ComboBox1->currentIndex(), 2);
            QCOMPARE(h->HistogramBox1->kind(), unsigned{THistogramBox::hkGreen});
            QCOMPARE(h->HistogramBox1->style(), THistogramBox::hsLines);
            h->Button1->click();
        });
        run("Histogram1", d);
        // Showing a histogram neither marks the document nor records an undo step.
        QVERIFY(!d->Modified);
        QVERIFY(!d->ImageView1->document().undo().canUndo());
    }

    // Edge detection on a uniform grey picture turns it into one-bit black and white. It records
    // an "EdgeDetect" undo step, marks the document modified, and leaves the progress bar at 0.
    void edgeDetectionSavesUndo() {
        TMDIChild* d = newDocument(filled(30, 20, 90, 90, 90));
        run("Edgedetection1", d);
        QCOMPARE(d->ImageView1->image().format(), vtl::PixelFormat::Bw1);
        QVERIFY(d->Modified);
        QCOMPARE(d->ImageView1->document().undo().captions().back(), std::string("EdgeDetect"));
        QCOMPARE(form->ProgressBar1->value(), 0);
    }
};

QTEST_MAIN(AnalysisCommandsTest)
#include "AnalysisCommandsTest.moc"
