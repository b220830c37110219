// The colour commands through the main window: the conversions from their
// menu actions and dialogs, Background and the fill of a later Clear, and the
// transparency check that belongs to the main window.
#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <functional>

#include "AppTestSupport.h"

#include "app/AppGlobals.h"
#include "app/ChildWin.h"
#include "app/MainForm.h"
#include "ui/ColorSelDialog.h"
#include "ui/ConvBWDialog.h"
#include "view/ImageView.h"
#include "support/ModalDialog.h"

using namespace vtl;

namespace {

// Fills 24-bit bytes with x*5, y*9 and x^y, truncated to eight bits. For example, pixel (3, 2)
// holds 15, 18, 1.
vtl::TImageBuffer gradient(int w, int h) {
    vtl::TImageBuffer b(w, h, vtl::PixelFormat::Rgb24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = b.scanline(y) + 3 * x;
            p[0] = static_cast<std::uint8_t>(x * 5);
            p[1] = static_cast<std::uint8_t>(y * 9);
            p[2] = static_cast<std::uint8_t>(x ^ y);
        }
    return b;
}

// Ten colours, in stripes.
vtl::TImageBuffer tenColours() {
    // Stripes 4 pixels wide, with c = x/4 running from 0 to 9. The first byte 25*c differs for
    // every c, so the picture has exactly ten colours.
    vtl::TImageBuffer b(40, 12, vtl::PixelFormat::Rgb24);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 40; ++x) {
            std::uint8_t* p = b.scanline(y) + 3 * x;
            const int c = x / 4;
            p[0] = static_cast<std::uint8_t>(25 * c);
            p[1] = static_cast<std::uint8_t>(255 - 20 * c);
            p[2] = static_cast<std::uint8_t>(c % 2 ? 200 : 30);
        }
    return b;
}

// The view as it paints now.
QImage shown(TImageView* v) {
    // The QImage receives whatever the view paints now, including background around the picture.
    QImage shot;
    v->renderTo(shot);
    return shot;
}

}  // namespace

class ColorCommandsTest : public QObject {
    Q_OBJECT

    TMainForm* form = nullptr;
    QTemporaryDir dir;
    // Collects errors and messages alike. cleanup fails the test if any are left, so a test that
    // expects one must clear the list itself.
    QStringList errors;

    // Opens a document under a fresh "NewN.jpg" name that the static counter keeps distinct. It
    // puts img in the view and clears Modified so only the command under test changes it.
    TMDIChild* newDocument(const vtl::TImageBuffer& img) {
        static int n = 0;
        TMDIChild* d = form->OpenDocument(QStringLiteral("New%1.jpg").arg(++n), true);
        d->ImageView1->image() = img;
        d->ImageView1->imageReplaced();
        d->Modified = false;
        return d;
    }

    QAction* action(const char* name) const {
        auto* a = form->findChild<QAction*>(QString::fromLatin1(name));
        // qFatal stops the whole test program, not just the current test, when an action name is
        // missing.
        if (!a) qFatal("no action %s", name);
        return a;
    }

    // Triggers a menu command and waits for work off the interface thread.
    void run(const char* name, TMDIChild* d) {
        action(name)->trigger();
        QTRY_VERIFY(!d->ImageView1->document().busy());
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        QDir::setCurrent(dir.path());
        app::questionHook() = [](QWidget*, const QString&) { return QMessageBox::No; };
        app::errorHook() = [this](QWidget*, const QString& text) { errors << text; };
        app::messageHook() = [this](QWidget*, const QString& text) { errors << text; };
        form = showMainForm();
        QVERIFY(form->isVisible());
    }

    void cleanup() {
        closeAllDocuments(form);
        // On failure, the message lists every collected text, one per line.
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
        errors.clear();
    }

    void cleanupTestCase() {
        delete form;
        MainForm = nullptr;
    }

    // In the row with blackAndWhite set, the input is a one-bit picture in place of the gradient.
    // The caption is the undo step each command must record.
    void commandsWithoutADialog_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("blackAndWhite");
        QTest::addColumn<QString>("caption");
        QTest::newRow("negative") << "Negative1" << false << "Negative";
        QTest::newRow("grayscale") << "Grayscale1" << false << "ConvertToGray";
        QTest::newRow("true colour") << "ConverttoTruecolor1" << true << "ConvertTo24Bit";
    }

    void commandsWithoutADialog() {
        QFETCH(QString, command);
        QFETCH(bool, blackAndWhite);
        QFETCH(QString, caption);
        vtl::TImageBuffer img = gradient(12, 8);
        if (blackAndWhite) {
            img = vtl::TImageBuffer(12, 8, vtl::PixelFormat::Bw1);
            // A single set bit at (3, 2), the pixel checked after conversion.
            img.setBit(3, 2, true);
        }
        TMDIChild* d = newDocument(img);
        // The bar starts at 60 so that reading 0 afterwards proves the command reset it.
        form->ProgressBar1->setValue(60);
        run(command.toLatin1().constData(), d);
        const vtl::TImageBuffer& after = d->ImageView1->image();
        QCOMPARE(after.format(), vtl::PixelFormat::Rgb24);
        QCOMPARE(d->ImageView1->document().undo().captions().back(), caption.toStdString());
        QVERIFY(d->Modified);
        QCOMPARE(form->ProgressBar1->value(), 0);
        const std::uint8_t* p = after.scanline(2) + 3 * 3;
        // The gradient's first byte at (3, 2) is 3*5 = 15, so the negative holds 255 - 15 = 240.
        if (command == QLatin1String("Negative1")) QCOMPARE(int(p[0]), 255 - 15);
        if (command == QLatin1String("Grayscale1")) QVERIFY(p[0] == p[1] && p[1] == p[2]);
        // The set bit comes out with 255 in the middle byte of the true-colour picture.
        if (command == QLatin1String("ConverttoTruecolor1")) QCOMPARE(int(p[1]), 255);
    }

    void backgroundFillsALaterClear() {
        TMDIChild* d = newDocument(gradient(20, 10));
        TImageView* v = d->ImageView1;
        // The 20×10 picture does not reach this corner of the rendered view, so it shows
        // background.
        QCOMPARE(shown(v).pixelColor(0, 0), QColor(Qt::white));  // the corner is background

        // Cancel changes nothing.
        vtl::test::whenShown<TfColorSel>([](TfColorSel* dlg) {
            QCOMPARE(dlg->Edit1->text(), QStringLiteral("255"));
            dlg->Edit1->setText(QStringLiteral("0"));
            dlg->reject();
        });
        run("Background1", d);
        QCOMPARE(v->background(), vtl::clWhite);

        vtl::test::whenShown<TfColorSel>([](TfColorSel* dlg) {
            // The dialog reads the value from the document each time it opens, so the 0 typed
            // before Cancel is gone.
            QCOMPARE(dlg->Edit1->text(), QStringLiteral("255"));  // loaded from the document again
            dlg->Edit1->setText(QStringLiteral("10"));
            dlg->Edit2->setText(QStringLiteral("20"));
            dlg->Edit3->setText(QStringLiteral("30"));
            dlg->accept();
        });
        run("Background1", d);
        QCOMPARE(v->background(), vtl::makeColor(10, 20, 30));
        // The byte order of a 24-bit pixel is blue, green, red, so a background of red 10, green
        // 20, blue 30 fills the cleared picture with bytes 30, 20, 10.
        QCOMPARE(shown(v).pixelColor(0, 0), QColor(10, 20, 30));  // repainted at once
        // The pixels stay, and there is nothing to undo.
        QVERIFY(v->image().samePixels(gradient(20, 10)));
        QVERIFY(!v->document().undo().canUndo());
        QVERIFY(!d->Modified);
        // Both uses of the command share a single dialog object.
        QCOMPARE(form->findChildren<TfColorSel*>().size(), 1);

        // Clear fills the picture with the chosen background, read here at pixel (7, 5).
        form->Clear1Click();
        const std::uint8_t* p = v->image().scanline(5) + 3 * 7;
        QCOMPARE((QList<int>{p[0], p[1], p[2]}), (QList<int>{30, 20, 10}));
    }

    // The typed threshold is used as given, an empty one becomes 0, and automatic records -1
    // whatever was typed. Dithering ignores the text. An empty caption marks a refused input such
    // as 300.
    void convertToBlackAndWhiteThroughTheDialog_data() {
        QTest::addColumn<bool>("dither");
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("caption");  // empty: refused
        QTest::newRow("threshold 128") << false << false << "128" << "ConvertToBWThreshold 128";
        QTest::newRow("empty threshold") << false << false << "" << "ConvertToBWThreshold 0";
        QTest::newRow("automatic") << false << true << "9" << "ConvertToBWThreshold -1";
        QTest::newRow("dithered") << true << false << "" << "ConvertToBWOrdered";
        QTest::newRow("out of range") << false << false << "300" << "";
    }

    void convertToBlackAndWhiteThroughTheDialog() {
        QFETCH(bool, dither);
        QFETCH(bool, automatic);
        QFETCH(QString, typed);
        QFETCH(QString, caption);
        TMDIChild* d = newDocument(gradient(30, 20));
        form->ProgressBar1->setValue(70);
        // Captured by value because the handler runs later, when the dialog opens inside run.
        vtl::test::whenShown<TfConvBW>([=](TfConvBW* dlg) {
            (dither ? dlg->RadioButton2 : dlg->RadioButton1)->click();
            dlg->SpeedButton1->setChecked(automatic);
            dlg->Edit1->setText(typed);
            dlg->OKBtn->click();
        });
        run("ConverttoBW1", d);
        const vtl::Document& doc = d->ImageView1->document();
        // A refused threshold gives one error naming the value and leaves the pixels and undo
        // history untouched. The error is cleared so cleanup passes.
        if (caption.isEmpty()) {
            QCOMPARE(errors.size(), 1);
            QVERIFY(errors.front().contains(QStringLiteral("300")));
            errors.clear();
            QVERIFY(d->ImageView1->image().samePixels(gradient(30, 20)));
            QVERIFY(!doc.undo().canUndo());
            return;
        }
        QCOMPARE(d->ImageView1->image().format(), vtl::PixelFormat::Bw1);
        QCOMPARE(doc.undo().captions().back(), caption.toStdString());
        QVERIFY(d->Modified);
        // After the conversion the Undo menu item is enabled.
        QVERIFY(form->Undo1->isEnabled());
        QCOMPARE(form->ProgressBar1->value(), 0);
    }

    void reduceColoursThroughTheQuery() {
        const vtl::TImageBuffer ten = tenColours();
        TMDIChild* d = newDocument(ten);
        // Registers a handler that checks the query's title and empty starting text. It then types
        // text and accepts or rejects as ok says.
        const auto answer = [](const QString& text, bool ok) {
            vtl::test::whenShown<QInputDialog>([text, ok](QInputDialog* q) {
                QCOMPARE(q->windowTitle(), QStringLiteral("Reduce Colors"));
                QVERIFY(q->textValue().isEmpty());
                q->setTextValue(text);
                ok ? q->accept() : q->reject();
            });
        };

        // Sixteen asked of ten colours: every pixel stays.
        answer(QStringLiteral("16"), true);
        run("Reducecolors1", d);
        QVERIFY(d->ImageView1->image().samePixels(ten));
        // Even when nothing changes, the conversion still records an undo step with the requested
        // count.
        QCOMPARE(d->ImageView1->document().undo().captions().back(), std::string("ConvertTo 16"));
        QCOMPARE(form->ProgressBar1->value(), 0);

        // Bad text: a message, and the picture and its undo state stay as they were.
        d->ImageView1->document().undo().clear();
        answer(QStringLiteral("viele"), true);
        run("Reducecolors1", d);
        QCOMPARE(errors.size(), 1);
        // Text that is not a number gives one error that quotes it, and records no undo step.
        QVERIFY(errors.front().contains(QStringLiteral("viele")));
        errors.clear();
        QVERIFY(!d->ImageView1->document().undo().canUndo());

        answer(QStringLiteral("2"), false);  // cancelled
        run("Reducecolors1", d);
        QCOMPARE(d->ImageView1->image().format(), vtl::PixelFormat::Rgb24);
        QVERIFY(!d->ImageView1->document().undo().canUndo());

        answer(QStringLiteral("2"), true);  // two colours: dithered black and white
        run("Reducecolors1", d);
        QCOMPARE(d->ImageView1->image().format(), vtl::PixelFormat::Bw1);
        QCOMPARE(d->ImageView1->document().undo().captions().back(), std::string("ConvertTo 2"));
    }

    void transparencyCheckBelongsToTheMainWindow() {
        QAction* check = form->EnableTransparency1;
        // Lets pending updates of the action state run before it is read.
        QCoreApplication::processEvents();
        QVERIFY(check->isCheckable());
        QVERIFY(!check->isChecked());
        QVERIFY(!check->isEnabled());  // no document

        // A red picture whose alpha channel says transparent everywhere.
        vtl::TImageBuffer red(200, 150, vtl::PixelFormat::Rgb24);
        for (int y = 0; y < red.height(); ++y)
            for (int x = 0; x < red.width(); ++x) red.scanline(y)[3 * x + 2] = 255;
        for (int y = 0; y < red.height(); ++y) std::fill_n(red.alpha().scanline(y), red.width(), std::uint8_t{0});
        TMDIChild* a = newDocument(red);
        TMDIChild* b = newDocument(red);
        QVERIFY(check->isEnabled());
        TImageView* va = a->ImageView1;
        TImageView* vb = b->ImageView1;
        const auto centre = [](TImageView* v) {
            const QImage s = shown(v);
            return s.pixelColor(s.width() / 2, s.height() / 2);
        };

        form->mdiArea()->setActiveSubWindow(a);
        // Before the check is applied, the centre shows the plain red pixels.
        QCOMPARE(centre(va), QColor(255, 0, 0));
        check->trigger();
        // The check applies to the active view only, and the other document's view keeps its alpha
        // channel off.
        QVERIFY(check->isChecked());
        QVERIFY(va->EnableAlphaChannel());
        QVERIFY(!vb->EnableAlphaChannel());
        QVERIFY(centre(va) != QColor(255, 0, 0));  // the chessboard shows through

        // Another document: the check stays the main window's, and its view is untouched.
        form->mdiArea()->setActiveSubWindow(b);
        QCOMPARE(form->activeDocument(), b);
        // Switching documents changes neither the check nor the new view's alpha setting.
        QVERIFY(check->isChecked());
        QVERIFY(!vb->EnableAlphaChannel());
        // The next use flips the check and applies it to the active view only.
        check->trigger();
        QVERIFY(!check->isChecked());
        QVERIFY(!vb->EnableAlphaChannel());
        QVERIFY(va->EnableAlphaChannel());
        check->trigger();
        QVERIFY(check->isChecked());
        QVERIFY(vb->EnableAlphaChannel());
        // Neither the pixels nor the documents changed.
        QVERIFY(!a->Modified && !b->Modified);
        QVERIFY(!va->document().undo().canUndo());

        closeAllDocuments(form);
        // With no document open the action is disabled again. Unchecking it leaves the main
        // window, which the remaining tests share, in its starting state.
        QVERIFY(!check->isEnabled());
        check->setChecked(false);
    }
};

QTEST_MAIN(ColorCommandsTest)
#include "ColorCommandsTest.moc"
