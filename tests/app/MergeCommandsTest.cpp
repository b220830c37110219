/*
 * Tests the Merge and Hidden text commands of the main form by opening documents with known
 * pixels, answering the dialogs those commands show and checking the resulting image, undo
 * captions and modified flag. Each test arms `vtl::test::whenShown` with a handler before
 * triggering the menu action, because the dialog is modal and the handler must act while it is
 * open. Error and message hooks collect text into `errors`, which `cleanup` requires to be empty
 * after each test. The tests therefore share one main form, one temporary directory and any dialog
 * objects the form keeps between uses.
 */
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "AppTestSupport.h"

#include <functional>

#include "app/AppGlobals.h"
#include "app/ChildWin.h"
#include "app/MainForm.h"
#include "imageproc/HiddenText.h"
#include "ui/HiddenTextForm.h"
#include "ui/MergeDialog.h"
#include "view/ImageView.h"
#include "support/ModalDialog.h"

using namespace vtl;

namespace {

// Builds a 24-bit image whose every byte in every row is `v`, three bytes per pixel, so all
// channels of all pixels have the same value.
TImageBuffer solid(int w, int h, std::uint8_t v) {
    TImageBuffer b(w, h, PixelFormat::Rgb24);
    for (int y = 0; y < h; ++y) std::fill(b.scanline(y), b.scanline(y) + 3 * w, v);
    return b;
}

}  // namespace

class MergeCommandsTest : public QObject {
    Q_OBJECT

private:
    TMainForm* form = nullptr;
    QTemporaryDir dir;
    QStringList errors;

    // Opens a document under the temporary directory, puts `img` in its view and clears
    // `Modified`, so that any later change of the flag comes from the command under test.
    TMDIChild* newDocument(const QString& name, const TImageBuffer& img) {
        // The document is opened under the temporary directory, which is also the current
        // directory.
        TMDIChild* d = form->OpenDocument(dir.filePath(name), true);
        d->ImageView1->image() = img;
        // Called after the buffer is replaced so the view takes up the new image.
        d->ImageView1->imageReplaced();
        d->Modified = false;
        return d;
    }

    void trigger(const char* action) {
        // Looks the action up by object name; `QVERIFY` fails and returns from this helper if it
        // is missing.
        QAction* a = form->findChild<QAction*>(QString::fromLatin1(action));
        QVERIFY(a);
        a->trigger();
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        QDir::setCurrent(dir.path());
        // Every question is answered No, and errors and messages are collected instead of shown,
        // so no hook dialog blocks the run.
        app::questionHook() = [](QWidget*, const QString&) { return QMessageBox::No; };
        app::errorHook() = [this](QWidget*, const QString& text) { errors << text; };
        app::messageHook() = [this](QWidget*, const QString& text) { errors << text; };
        form = showMainForm();
        QVERIFY(form->isVisible());
    }

    void cleanup() {
        closeAllDocuments(form);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
        errors.clear();
    }

    // The global `MainForm` pointer is cleared after the form is deleted so nothing is left
    // pointing at the freed form.
    void cleanupTestCase() {
        delete form;
        MainForm = nullptr;
    }

    void mergeListsTheDocumentsAndBlendsTheChosenOne() {
        newDocument(QStringLiteral("white.bmp"), solid(5, 5, 255));
        // The black document is opened last, so it is the one the command acts on; the list still
        // offers both documents.
        TMDIChild* black = newDocument(QStringLiteral("black.bmp"), solid(20, 10, 0));
        bool seen = false;
        vtl::test::whenShown<TfMergeDialog>([&](TfMergeDialog* dlg) {
            seen = true;
            QCOMPARE(dlg->windowTitle(), QStringLiteral("合并..."));
            QCOMPARE(dlg->ListBox1->count(), 2);
            QCOMPARE(dlg->ListBox1->item(0)->text(), QStringLiteral("white.bmp"));
            QCOMPARE(dlg->ListBox1->item(1)->text(), QStringLiteral("black.bmp"));
            QCOMPARE(dlg->TrackBar1->orientation(), Qt::Vertical);
            QCOMPARE(dlg->TrackBar1->value(), 50);
            QCOMPARE(dlg->GroupBox2->title(), QStringLiteral("合并率 50% "));
            // The title shows 100 minus the slider value: 20 gives 80%, 50 gives 50%.
            dlg->TrackBar1->setValue(20);
            QCOMPARE(dlg->GroupBox2->title(), QStringLiteral("合并率80%"));
            dlg->TrackBar1->setValue(50);
            dlg->ListBox1->setCurrentRow(0);
            QVERIFY(dlg->OKBtn->isDefault());
            dlg->OKBtn->click();
        });
        trigger("Merge1");
        QVERIFY(seen);
        const TImageBuffer& img = black->ImageView1->image();
        // Blending 255 and 0 at 50% gives 127.5, which comes out as 128.
        QCOMPARE(int(img.scanline(0)[0]), 128);  // 127.5 to the even 128
        // The bottom-right pixel of the 20 by 10 target is blended too, although the partner is
        // only 5 by 5.
        QCOMPARE(int(img.scanline(9)[3 * 19 + 2]), 128);
        QCOMPARE(black->ImageView1->document().undo().captions().back(), std::string("Merge 50"));
        QVERIFY(black->Modified);
        QCOMPARE(form->findChild<QProgressBar*>(QStringLiteral("ProgressBar1"))->value(), 0);
    }

    void mergeWithoutALineOrCancelledChangesNothing() {
        TMDIChild* d = newDocument(QStringLiteral("only.bmp"), solid(6, 6, 40));
        // The first pass clicks OK with no row chosen and the second cancels; neither may leave an
        // undo step or set `Modified`.
        for (bool ok : {true, false}) {
            vtl::test::whenShown<TfMergeDialog>([&](TfMergeDialog* dlg) {
                QCOMPARE(dlg->ListBox1->count(), 1);
                dlg->TrackBar1->setValue(10);
                if (ok) dlg->OKBtn->click();
                else dlg->CancelBtn->click();
            });
            trigger("Merge1");
        }
        QVERIFY(!d->ImageView1->document().undo().canUndo());
        QVERIFY(!d->Modified);
        // The track bar keeps its place between uses.
        QCOMPARE(form->findChild<TfMergeDialog*>()->TrackBar1->value(), 10);
        // Sets the kept dialog back to 50 so any later use starts from the default again.
        form->findChild<TfMergeDialog*>()->TrackBar1->setValue(50);
    }

    void aBlackAndWhitePartnerIsRefusedWithAMessage() {
        TImageBuffer bw(8, 8, PixelFormat::Bw1);
        newDocument(QStringLiteral("bw.bmp"), bw);
        TMDIChild* colour = newDocument(QStringLiteral("colour.bmp"), solid(8, 8, 90));
        const TImageBuffer before = colour->ImageView1->image();
        vtl::test::whenShown<TfMergeDialog>([&](TfMergeDialog* dlg) {
            dlg->ListBox1->setCurrentRow(0);
            dlg->OKBtn->click();
        });
        trigger("Merge1");
        // Exactly one error or message is expected; it is cleared here so `cleanup` does not fail
        // the test.
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors.front().contains(QStringLiteral("black-and-white")));
        errors.clear();
        QVERIFY(colour->ImageView1->image().samePixels(before));
        QVERIFY(!colour->ImageView1->document().undo().canUndo());
    }

    void hiddenTextIsWrittenAndReadBack() {
        TMDIChild* d = newDocument(QStringLiteral("text.bmp"), solid(100, 100, 255));
        // Puts text into a memo left from an earlier use, so the check below proves that showing
        // the form clears it.
        if (auto* earlier = form->findChild<TForm1*>()) earlier->Memo1->setPlainText(QStringLiteral("old"));
        bool seen = false;
        vtl::test::whenShown<TForm1>([&](TForm1* dlg) {
            seen = true;
            QCOMPARE(dlg->windowTitle(), QStringLiteral("隐含文本"));
            QCOMPARE(dlg->Memo1->toPlainText(), QString());  // cleared on every activation
            QCOMPARE(dlg->Label3->text(), QStringLiteral("3742"));
            dlg->Memo1->setPlainText(QStringLiteral("abc\n中文"));
            dlg->Button2->click();
            QVERIFY(d->Modified);
            QCOMPARE(d->ImageView1->document().undo().captions().back(), std::string("WriteHiddenData"));
            dlg->Memo1->setPlainText(QStringLiteral("something else"));
            dlg->Button1->click();
            // Reading back after writing returns the written text, replacing whatever the memo
            // held.
            QCOMPARE(dlg->Memo1->toPlainText(), QStringLiteral("abc\n中文"));
            // Leaves "old" in the memo so the second showing checks the clearing again.
            dlg->Memo1->setPlainText(QStringLiteral("old"));
            dlg->reject();  // the close box
        });
        trigger("Hiddentext1");
        QVERIFY(seen);
        // The revealed text carries a trailing newline after the written lines.
        QCOMPARE(revealText(d->ImageView1->image()), std::string("abc\n中文\n"));
        // Shown again: the memo starts empty.
        vtl::test::whenShown<TForm1>([&](TForm1* dlg) {
            QCOMPARE(dlg->Memo1->toPlainText(), QString());
            dlg->reject();
        });
        trigger("Hiddentext1");
    }

    void tooLongATextIsRefusedWithTheRoomThereIs() {
        TMDIChild* d = newDocument(QStringLiteral("small.bmp"), solid(10, 10, 7));  // room for 29 bytes
        const TImageBuffer before = d->ImageView1->image();
        QString told;
        vtl::test::whenShown<TForm1>([&](TForm1* dlg) {
            QCOMPARE(dlg->Label3->text(), QStringLiteral("29"));
            // 28 characters plus CR LF make 30 bytes, one more than the 29 shown as room.
            dlg->Memo1->setPlainText(QString(28, QLatin1Char('x')));  // 30 bytes with CR LF
            // This refusal comes as a real message box rather than through the hooks, so a nested
            // handler reads and accepts it.
            vtl::test::whenShown<QMessageBox>([&](QMessageBox* box) {
                told = box->text();
                box->accept();
            });
            dlg->Button2->click();
            dlg->reject();
        });
        trigger("Hiddentext1");
        QVERIFY2(told.contains(QStringLiteral("29")), qPrintable(told));
        QVERIFY(d->ImageView1->image().samePixels(before));
        QVERIFY(!d->ImageView1->document().undo().canUndo());
        QVERIFY(!d->Modified);
    }

    // A black-and-white image shows no room; writing leaves the pixels as they were and reading
    // yields an empty memo.
    void aBlackAndWhitePictureHoldsNoText() {
        TImageBuffer bw(40, 40, PixelFormat::Bw1);
        TMDIChild* d = newDocument(QStringLiteral("bwtext.bmp"), bw);
        vtl::test::whenShown<TForm1>([&](TForm1* dlg) {
            QCOMPARE(dlg->Label3->text(), QStringLiteral("0"));
            dlg->Memo1->setPlainText(QStringLiteral("abc"));
            dlg->Button2->click();
            dlg->Button1->click();
            QCOMPARE(dlg->Memo1->toPlainText(), QString());
            dlg->reject();
        });
        trigger("Hiddentext1");
        QVERIFY(d->ImageView1->image().samePixels(bw));
        QVERIFY(!d->Modified);
    }
};

// Creates the application object and runs the private slots in their declared order.
QTEST_MAIN(MergeCommandsTest)
#include "MergeCommandsTest.moc"
