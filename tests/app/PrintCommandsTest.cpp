/*
 * Checks the main window's print commands with the form's own printer sent to a PDF file.
 * redDocument opens a new document and fills it with red, pdfPrinter points the printer at a file
 * on Letter paper with zero margins, and test::whenShown answers each modal dialog as it appears.
 * One test renders the PDF and locates the red box to check its placement; cleanup closes all
 * documents so each test starts with none open.
 */
#include <QAction>
#include <QComboBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "AppTestSupport.h"

#include "support/ModalDialog.h"
#include "support/PdfRender.h"
#include "ui/PrintForm1.h"
#include "ui/PrintForm2.h"
#include "view/ImageView.h"

using namespace vtl;

class PrintCommandsTest : public QObject {
    Q_OBJECT

    TMainForm* form = nullptr;
    QTemporaryDir dir;

    TMDIChild* redDocument(int w, int h) {
        TMDIChild* d = form->OpenDocument(QStringLiteral("New1.jpg"), true);
        QCoreApplication::processEvents();
        TImageBuffer& img = d->ImageView1->image();
        img.allocate(w, h, PixelFormat::Rgb24);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) img.scanline(y)[x * 3 + 2] = 255;
        return d;
    }

    void pdfPrinter(const QString& file) {
        QPrinter* p = form->printer();
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(file);
        p->setPageSize(QPageSize(QPageSize::Letter));
        // Zero margins, so the positions measured in the render come only from the print form's
        // own layout.
        p->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Inch);
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        QDir::setCurrent(dir.path());
        // Any error report fails the test at once instead of opening a box.
        app::errorHook() = [](QWidget*, const QString& text) { QFAIL(qPrintable(text)); };
        form = showMainForm();
    }
    void cleanup() { closeAllDocuments(form); }
    void cleanupTestCase() { delete form; }

    void enablingFollowsTheDocuments() {
        QVERIFY(form->Printersetup1->isEnabled());
        QVERIFY(!form->Print1->isEnabled());
        QVERIFY(!form->PrintPreview1->isEnabled());
        redDocument(10, 10);
        QVERIFY(form->Print1->isEnabled());
        QVERIFY(form->PrintPreview1->isEnabled());
    }

    void printSetupShowsThePrintDialog() {
        bool shown = false;
        test::whenShown<QPrintDialog>([&](QPrintDialog* d) {
            shown = true;
            d->reject();
        });
        form->Printersetup1->trigger();
        QVERIFY(shown);
    }

    void printWritesThePageOfTheActiveDocument() {
        if (!test::havePdftoppm()) QSKIP("pdftoppm (poppler-utils) is not installed");
        const QString file = dir.filePath(QStringLiteral("print1.pdf"));
        pdfPrinter(file);
        redDocument(600, 400);
        bool shown = false;
        test::whenShown<TfPrintForm2>([&](TfPrintForm2* f) {
            shown = true;
            QCOMPARE(f->SizeMode->currentIndex(), 1);
            f->OKBtn->click();
        });
        form->Print1->trigger();
        QVERIFY(shown);
        const test::RgbRaster r = test::renderPdf(file.toStdString(), 72);
        QVERIFY(r.width > 0);
        // Fit to page, centred, 1-inch margins: 6.5 x 4.333 inches from (1, 3.33).
        const test::Box b = test::findBox(r, test::isRed);
        // At 72 dpi: left 1 in = 72 px, width 6.5 in = 468 px, height 468 × 400/600 = 312 px, top
        // (11 − 4.333)/2 ≈ 3.33 in = 240 px; one pixel of rounding is allowed.
        QVERIFY2(qAbs(b.left - 72) <= 1, qPrintable(QString::number(b.left)));
        QVERIFY(qAbs(b.width() - 468) <= 1);
        QVERIFY(qAbs(b.height() - 312) <= 1);
        QVERIFY(qAbs(b.top - 240) <= 1);
    }

    void previewPrintsAndCloses() {
        const QString file = dir.filePath(QStringLiteral("preview1.pdf"));
        pdfPrinter(file);
        redDocument(50, 50);
        bool shown = false;
        test::whenShown<TfPrintForm1>([&](TfPrintForm1* f) {
            shown = true;
            f->PrintBtn->click();
            // PrintBtn prints without closing the preview; only CloseBtn ends its modal loop.
            QVERIFY(f->isVisible());
            f->CloseBtn->click();
        });
        form->PrintPreview1->trigger();
        QVERIFY(shown);
        // Only a non-empty file is checked here, not what it shows.
        QVERIFY(QFileInfo(file).size() > 0);
    }
};

QTEST_MAIN(PrintCommandsTest)
#include "PrintCommandsTest.moc"
