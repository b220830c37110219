/*
 * A Qt Test suite that drives the main window's edit commands on documents whose pixels it sets
 * directly: undo, copy, cut and paste through the system clipboard, unselect, crop, rotate, the
 * two flips, resize and resample. One main window serves every test. It is made in initTestCase
 * with hooks that answer each question with No and collect each error or message text. Any test
 * that needs a modal dialog queues its answers with whenShown before it runs the command, because
 * the dialog's own loop blocks until it closes. cleanup closes every document and fails the test
 * if any text was collected.
 */
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMimeData>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "AppTestSupport.h"

#include <functional>

#include "app/AppGlobals.h"
#include "app/ChildWin.h"
#include "view/ImageView.h"
#include "app/MainForm.h"
#include "ui/QtClipboard.h"
#include "ui/ResizeDialog.h"
#include "ui/RotateDialog.h"
#include "support/ModalDialog.h"

using namespace vtl;

namespace {

// Each pixel gets different bytes from its position, so a moved or mirrored pixel can be told from
// where it came: byte 0 is x*5, byte 1 is y*9 and byte 2 is x xor y, each cut to 8 bits. For
// example, pixel (5,3) holds 25, 27 and 6.
vtl::TImageBuffer gradient(int w, int h) {
    vtl::TImageBuffer b(w, h, vtl::PixelFormat::Rgb24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // An Rgb24 row holds 3 bytes per pixel, so pixel x starts 3*x bytes into its scanline.
            std::uint8_t* p = b.scanline(y) + 3 * x;
            p[0] = static_cast<std::uint8_t>(x * 5);
            p[1] = static_cast<std::uint8_t>(y * 9);
            p[2] = static_cast<std::uint8_t>(x ^ y);
        }
    return b;
}

}  // namespace

class EditCommandsTest : public QObject {
    Q_OBJECT

private:
    // Made in initTestCase and deleted in cleanupTestCase; every test works through this same
    // window.
    TMainForm* form = nullptr;
    // Made the current folder in initTestCase, so files written under relative names land here.
    QTemporaryDir dir;
    // Filled by the error and message hooks; cleanup fails the running test unless it is empty.
    QStringList errors;

    // The static counter runs across all tests, so names go New1.jpg, New2.jpg and so on without
    // repeating. Modified is cleared last because replacing the image marks the document modified,
    // and the tests check that a command sets it again.
    TMDIChild* newDocument(const vtl::TImageBuffer& img) {
        static int n = 0;
        TMDIChild* d = form->OpenDocument(QStringLiteral("New%1.jpg").arg(++n), true);
        d->ImageView1->image() = img;
        d->ImageView1->imageReplaced();
        d->Modified = false;
        return d;
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        QDir::setCurrent(dir.path());
        // No lets cleanup close modified documents without saving or stopping to ask.
        app::questionHook() = [](QWidget*, const QString&) { return QMessageBox::No; };
        app::errorHook() = [this](QWidget*, const QString& text) { errors << text; };
        app::messageHook() = [this](QWidget*, const QString& text) { errors << text; };
        form = showMainForm();
        QVERIFY(form->isVisible());
    }

    void cleanup() {
        closeAllDocuments(form);
        // Checked after closing, so texts raised while closing documents also fail the test.
        QVERIFY(errors.isEmpty());
        errors.clear();
    }

    void cleanupTestCase() {
        delete form;
        // Clears the global as well, so nothing is left pointing at the deleted window.
        MainForm = nullptr;
    }

    void undoRestoresAndDisables() {
        TMDIChild* d = newDocument(gradient(20, 10));
        const vtl::TImageBuffer before = d->ImageView1->image();
        // Clear records one undo step, which enables the Undo item and marks the document
        // modified.
        form->Clear1Click();
        QVERIFY(d->Modified);
        QVERIFY(form->Undo1->isEnabled());
        // Undoing the only step brings back the exact pixels and leaves nothing to undo, so the
        // item turns off again.
        form->Undo1Click();
        QVERIFY(d->ImageView1->image().samePixels(before));
        QVERIFY(!form->Undo1->isEnabled());
        QVERIFY(!d->ImageView1->document().undo().canUndo());
    }

    void copyAndPasteThroughTheSystemClipboard() {
        // A 1-bit picture with a single set bit at (3,2); that pixel should be the white one in
        // the PNG copy.
        vtl::TImageBuffer bw(13, 4, vtl::PixelFormat::Bw1);
        bw.setBit(3, 2, true);
        newDocument(bw);
        form->CopyItemClick();
        const QMimeData* m = QGuiApplication::clipboard()->mimeData();
        QVERIFY(m);
        // Copy puts two formats on the clipboard: the program's own DIB type and a PNG for other
        // programs.
        QVERIFY(m->hasFormat(vtl::TQtClipboard::kDibMimeType));
        QVERIFY(m->hasFormat(QStringLiteral("image/png")));
        // Other programs get a PNG of the same picture.
        QImage png;
        QVERIFY(png.loadFromData(m->data(QStringLiteral("image/png")), "PNG"));
        QCOMPARE(png.size(), QSize(13, 4));
        QCOMPARE(png.pixelColor(3, 2), QColor(Qt::white));

        TMDIChild* target = newDocument(gradient(40, 30));
        // Paste replaces the whole 40x30 target with the clipboard picture and keeps its 1-bit
        // format; the undo caption shows the step was recorded.
        form->PasteItemClick();
        QVERIFY(target->ImageView1->image().samePixels(bw));  // still 1-bit
        QCOMPARE(target->ImageView1->document().undo().captions().back(), std::string("PastFromClipboard"));
        QVERIFY(target->Modified);
    }

    void pasteOfAForeignPicture() {
        // Set through QClipboard::setImage, so the clipboard carries no DIB type and the paste
        // must take the generic image route, which yields an Rgb24 picture.
        QImage foreign(3, 2, QImage::Format_RGB32);
        foreign.fill(QColor(10, 20, 30));
        foreign.setPixelColor(2, 1, QColor(200, 100, 50));
        QGuiApplication::clipboard()->setImage(foreign);
        TMDIChild* d = newDocument(gradient(8, 8));
        form->PasteItemClick();
        const vtl::TImageBuffer& img = d->ImageView1->image();
        QCOMPARE(img.width(), 3);
        QCOMPARE(img.format(), vtl::PixelFormat::Rgb24);
        // Row 1, pixel 2 starts at byte 3*2 = 6. The bytes are stored blue, green, red, so
        // QColor(200,100,50) reads back as 50, 100, 200.
        const std::uint8_t* p = img.scanline(1) + 6;
        QCOMPARE(int(p[0]), 50);
        QCOMPARE(int(p[1]), 100);
        QCOMPARE(int(p[2]), 200);
    }

    void cutAndUnselect() {
        TMDIChild* d = newDocument(gradient(20, 20));
        TImageView* v = d->ImageView1;
        vtl::TSelection& s = v->selection();
        // Marks the 4x3 block x 3..6, y 2..4. recomputeBox refreshes the mask's bounds, and
        // selected must be set for the view to treat the mask as a live selection.
        for (int y = 2; y < 5; ++y)
            for (int x = 3; x < 7; ++x) s.mask.set(x, y);
        s.mask.recomputeBox();
        s.selected = true;
        form->CutItemClick();
        // Pixel (4,3) lies inside the selection and starts at byte 3*4 = 12. The gradient had 4*5
        // = 20 there; after the cut the byte is 255.
        QCOMPARE(int(v->image().scanline(3)[3 * 4]), 255);
        QVERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat(vtl::TQtClipboard::kDibMimeType));
        // Unselect clears both the flag and every bit of the mask.
        form->Unselect1Click();
        QVERIFY(!v->selected());
        QVERIFY(v->selection().mask.empty());
    }

    void cropOpensAnUnlistedModifiedDocument() {
        TMDIChild* d = newDocument(gradient(30, 20));
        // A resolution and background colour that are not defaults, so the test can see that the
        // crop carries them over.
        d->ImageView1->image().dpiX = 200;
        d->ImageView1->setBackground(vtl::makeColor(1, 2, 3));
        const int listed = form->ListBox1->count();
        // With nothing selected, the crop copies the whole picture into a new, second document.
        form->Crop1Click();
        QCOMPARE(form->documents().size(), 2);
        TMDIChild* crop = form->documents().back();
        // With two documents open, the crop is named "2.jpg".
        QCOMPARE(crop->name(), QStringLiteral("2.jpg"));
        QVERIFY(crop->ImageView1->image().samePixels(d->ImageView1->image()));
        QCOMPARE(crop->ImageView1->image().dpiX, 200.0);
        QCOMPARE(crop->ImageView1->background(), vtl::makeColor(1, 2, 3));
        QVERIFY(crop->Modified);
        QVERIFY(!d->Modified);
        // The crop is modified while its source is not, and it gets no entry in the list box.
        QCOMPARE(form->ListBox1->count(), listed);
    }

    void rotatePreviewAndApply() {
        TMDIChild* d = newDocument(gradient(300, 200));
        // Set to a nonzero value so the test can see the command put the bar back to 0.
        form->ProgressBar1->setValue(40);
        QSize previewAt90;
        // Queued before Rotate1Click, because the dialog's exec does not return until a button
        // closes it.
        vtl::test::whenShown<TfRotate>([&](TfRotate* dlg) {
            QCOMPARE(dlg->windowTitle(), QStringLiteral("旋转预览"));
            QCOMPARE(dlg->Edit1->text(), QStringLiteral("0"));
            QVERIFY(!dlg->CheckBox1->isChecked());
            // The preview picture is scaled to the width of the view that shows it.
            const QSize unrotated(dlg->ImageView1->image().width(), dlg->ImageView1->image().height());
            QCOMPARE(unrotated.width(), dlg->ImageView1->width());
            dlg->Edit1->setText(QStringLiteral("45"));
            // The 90 turns the unrotated preview, so its size is the original's with width and
            // height swapped; a turn of the 45-degree preview would give another size.
            dlg->Edit1->setText(QStringLiteral("90"));  // turns the unrotated preview, not the 45
            previewAt90 = QSize(dlg->ImageView1->image().width(), dlg->ImageView1->image().height());
            QCOMPARE(previewAt90, unrotated.transposed());
            // The up arrow steps 90 to 91 and the down arrow steps it back. The angle applied on
            // accept is therefore 90, as the caption "Rotate 90" checks.
            dlg->UpDown1->upButton()->click();
            QCOMPARE(dlg->Edit1->text(), QStringLiteral("91"));
            dlg->UpDown1->downButton()->click();
            dlg->accept();
        });
        form->Rotate1Click();
        QTRY_VERIFY(!d->ImageView1->document().busy());  // rotation runs off the interface thread
        QCOMPARE(d->ImageView1->image().width(), 200);
        // A quarter turn of 300x200 gives 200x300.
        QCOMPARE(d->ImageView1->image().height(), 300);
        QCOMPARE(d->ImageView1->document().undo().captions().back(), std::string("Rotate 90"));
        QCOMPARE(form->ProgressBar1->value(), 0);

        // A second use starts again at 0 with the new picture; Cancel changes nothing.
        form->ProgressBar1->setValue(30);
        // The picture is now 200x300, so the fresh preview is taller than it is wide; ticking
        // CheckBox1 and then rejecting must leave the picture alone.
        vtl::test::whenShown<TfRotate>([&](TfRotate* dlg) {
            QCOMPARE(dlg->Edit1->text(), QStringLiteral("0"));
            QCOMPARE(dlg->ImageView1->image().width(), dlg->ImageView1->width());
            QVERIFY(dlg->ImageView1->image().height() > dlg->ImageView1->image().width());
            dlg->CheckBox1->click();
            dlg->reject();
        });
        form->Rotate1Click();
        QCOMPARE(d->ImageView1->image().width(), 200);
        // The bar goes back to 0 after a cancel too.
        QCOMPARE(form->ProgressBar1->value(), 0);
    }

    void flipsMirrorWithoutUndo() {
        TMDIChild* d = newDocument(gradient(6, 4));
        const vtl::TImageBuffer before = d->ImageView1->image();
        form->Horizontalflip1Click();
        // After the horizontal flip, the blue byte of pixel (0,0) is the old blue byte of pixel
        // (5,0), at offset 3*5.
        QCOMPARE(int(d->ImageView1->image().scanline(0)[0]), int(before.scanline(0)[3 * 5]));
        form->Verticalflip1Click();
        // After both flips, pixel (0,0) holds what was at (5,3): the green byte at offset 3*5+1 of
        // old row 3.
        QCOMPARE(int(d->ImageView1->image().scanline(0)[1]), int(before.scanline(3)[3 * 5 + 1]));
        // Neither flip records an undo step, yet each marks the document modified.
        QVERIFY(!d->ImageView1->document().undo().canUndo());
        QVERIFY(d->Modified);
    }

    // Each row gives the stored size, the width typed, and the height the lock must show, which is
    // typed*storedH/storedW rounded with ties to even. For example, 150*200/300 = 100. 5*3/6 = 2.5
    // rounds down to 2, and 1*3/2 = 1.5 rounds up to 2. Text that is not a number counts as 0. In
    // the last row 2000000000*20000 is far beyond a 32-bit int, yet the expected height is the
    // exact quotient 1333333333.
    void resizeDialogAspectLock_data() {
        QTest::addColumn<int>("storedW");
        QTest::addColumn<int>("storedH");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("other");
        QTest::newRow("150 of 300x200") << 300 << 200 << "150" << "100";
        QTest::newRow("tie down to even") << 6 << 3 << "5" << "2";
        QTest::newRow("tie up to even") << 2 << 3 << "1" << "2";
        QTest::newRow("not a number") << 300 << 200 << "abc" << "0";
        QTest::newRow("large") << 30000 << 20000 << "2000000000" << "1333333333";
    }

    void resizeDialogAspectLock() {
        QFETCH(int, storedW);
        QFETCH(int, storedH);
        QFETCH(QString, typed);
        QFETCH(QString, other);
        // Made directly, without the main window. The stored size must be set before show, because
        // show copies it into the two edits.
        TfResize dlg;
        dlg.storedWidth = storedW;
        dlg.storedHeight = storedH;
        dlg.show();
        QCOMPARE(dlg.Edit1->text(), QString::number(storedW));
        QCOMPARE(dlg.Edit2->text(), QString::number(storedH));
        dlg.Edit1->setText(typed);
        QCOMPARE(dlg.Edit2->text(), other);
        // Writing Edit2 must not write Edit1 back in turn.
        QCOMPARE(dlg.Edit1->text(), typed);  // no echo back
        // The other way round, and with the lock off.
        dlg.Edit2->setText(QString::number(storedH));
        QCOMPARE(dlg.Edit1->text(), QString::number(storedW));
        // With the lock off, a width edit no longer touches the height.
        dlg.CheckBox1->setChecked(false);
        dlg.Edit1->setText(QStringLiteral("7"));
        QCOMPARE(dlg.Edit2->text(), QString::number(storedH));
    }

    void resizeAndResampleCommands() {
        TMDIChild* d = newDocument(gradient(30, 20));
        // The dialog offers 12 filters and starts on None. The lock is turned off so the width and
        // height are set on their own; the filter chosen is not used by Resize.
        vtl::test::whenShown<TfResize>([](TfResize* dlg) {
            QCOMPARE(dlg->windowTitle(), QStringLiteral("Resize"));
            QCOMPARE(dlg->ComboBox1->count(), 12);
            QCOMPARE(dlg->ComboBox1->currentText(), QStringLiteral("None"));
            dlg->CheckBox1->setChecked(false);
            dlg->Edit1->setText(QStringLiteral("40"));
            dlg->Edit2->setText(QStringLiteral("25"));
            dlg->ComboBox1->setCurrentIndex(5);  // ignored by Resize
            dlg->accept();
        });
        form->Resize1Click();
        QCOMPARE(d->ImageView1->image().width(), 40);
        QCOMPARE(d->ImageView1->image().height(), 25);
        QCOMPARE(d->ImageView1->document().undo().captions().back(), std::string("ImageResize 40,25"));

        // Resample opens the same dialog class under another title. It starts from the current
        // 40-pixel width, with the filter back at None.
        form->ProgressBar1->setValue(50);
        vtl::test::whenShown<TfResize>([](TfResize* dlg) {
            QCOMPARE(dlg->windowTitle(), QStringLiteral("Resample"));
            QCOMPARE(dlg->Edit1->text(), QStringLiteral("40"));
            QCOMPARE(dlg->ComboBox1->currentIndex(), 0);  // back to None on each use
            dlg->CheckBox1->setChecked(true);
            // The lock is on, so the height follows the width: 25*20/40 = 12.5, and the tie rounds
            // to even, giving 12.
            dlg->Edit1->setText(QStringLiteral("20"));  // height follows: 12.5 -> 12
            dlg->ComboBox1->setCurrentIndex(vtl::rfLanczos3);
            dlg->accept();
        });
        form->Resample1Click();
        // Resampling runs in the background, so the test polls until the document is no longer
        // busy.
        QTRY_VERIFY(!d->ImageView1->document().busy());
        QCOMPARE(d->ImageView1->image().width(), 20);
        QCOMPARE(d->ImageView1->image().height(), 12);
        QCOMPARE(d->ImageView1->document().undo().captions().back(), std::string("Resample 20,12"));
        QCOMPARE(form->ProgressBar1->value(), 0);

        // Sizes that are not positive do nothing.
        vtl::test::whenShown<TfResize>([](TfResize* dlg) {
            dlg->CheckBox1->setChecked(false);
            // Text that is not a number counts as 0, which is not a positive width, so accepting
            // changes nothing.
            dlg->Edit1->setText(QStringLiteral("x"));
            dlg->accept();
        });
        form->Resample1Click();
        QCOMPARE(d->ImageView1->image().width(), 20);
    }
};

QTEST_MAIN(EditCommandsTest)
#include "EditCommandsTest.moc"
