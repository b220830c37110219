/*
 * Tests the two print forms: the dialog form's texts, defaults, number-box parsing and stepping,
 * and its preview, whose red picture must sit where placePicture and marginRect put it, then the
 * full-window form's texts, tool bar and printing. Every printer is a PDF printer on letter paper
 * with no page margins, so the printable area is the whole paper. The printDialog and
 * pageSetupDialog hooks are replaced with lambdas so no modal dialog opens. Printed files are
 * rendered at 72 dpi and the red picture is found by its bounding box; those tests skip when
 * pdftoppm is missing. All files go to one temporary directory kept as a member.
 */
#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include "print/Placement.h"
#include "support/ModalDialog.h"
#include "support/PdfRender.h"
#include "ui/PrintForm1.h"
#include "ui/PrintForm2.h"
#include "ui/PrintNumberBox.h"
#include "ui/PrintPreviewBox.h"
#include "ui/PrintRender.h"

using namespace vtl;

namespace {

TImageBuffer redPicture(int w, int h) {
    // Only the third byte of each pixel is set, to 255; the tests locate that byte's colour as
    // red.
    TImageBuffer img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.scanline(y)[x * 3 + 2] = 255;
    return img;
}

// A PDF printer on letter paper without page margins: the printable area is the paper.
void makePdfPrinter(QPrinter& p, const QString& file) {
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(file);
    p.setPageSize(QPageSize(QPageSize::Letter));
    p.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Inch);
    // 300 dpi is set after the page settings; tests that need the real resolution read it back
    // from the printer.
    p.setResolution(300);
}

// Loose thresholds still count pixels that scaling or blending has shifted slightly as red.
bool isRedPixel(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }

// Uniting 1 x 1 rectangles gives the bounding box of all red pixels, empty when there is none.
QRect redBox(const QImage& img) {
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (isRedPixel(img.pixel(x, y))) box |= QRect(x, y, 1, 1);
    return box;
}

}  // namespace

class PrintFormsTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void printDialogTextsAndDefaults() {
        QPrinter printer;
        makePdfPrinter(printer, dir.filePath(QStringLiteral("unused.pdf")));
        const TImageBuffer pic = redPicture(60, 40);
        TfPrintForm2 f(&printer, pic);
        // Index 0 is set before showing, yet index 1 is expected afterwards: showing the form
        // resets the mode to fit to page.
        f.SizeMode->setCurrentIndex(0);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QCOMPARE(f.windowTitle(), QStringLiteral("打印"));
        QCOMPARE(f.MarginGroup->title(), QStringLiteral(" 边缘 (英寸) "));
        QCOMPARE(f.PositionGroup->title(), QStringLiteral(" 位置 "));
        QCOMPARE(f.SizeGroup->title(), QStringLiteral(" 尺寸 "));
        QCOMPARE(f.GammaGroup->title(), QStringLiteral(" Gamma 校正 "));
        QCOMPARE(f.PreviewGroup->title(), QStringLiteral(" 预览 "));
        QCOMPARE(f.OKBtn->text(), QStringLiteral("确定"));
        QCOMPARE(f.CancelBtn->text(), QStringLiteral("放弃"));
        QCOMPARE(f.SetupBtn->text(), QStringLiteral("打印设置..."));
        const QStringList modes{QStringLiteral("正常"), QStringLiteral("装满页"), QStringLiteral("伸张到全页"),
                                QStringLiteral("指定尺寸")};
        QCOMPARE(f.SizeMode->count(), 4);
        for (int i = 0; i < 4; ++i) QCOMPARE(f.SizeMode->itemText(i), modes[i]);
        // Activation selects fit to page.
        QCOMPARE(f.SizeMode->currentIndex(), 1);
        // Margins and gamma all start at 1; the size boxes start at 6 by 4.
        for (TPrintNumberBox* b : {f.MarginTop, f.MarginLeft, f.MarginRight, f.MarginBottom, f.Gamma})
            QCOMPARE(b->text(), QStringLiteral("1"));
        QCOMPARE(f.SizeWidth->text(), QStringLiteral("6"));
        QCOMPARE(f.SizeHeight->text(), QStringLiteral("4"));
        QCOMPARE(f.MarginTop->accessibleName(), QStringLiteral("顶"));
        QCOMPARE(f.Gamma->accessibleName(), QStringLiteral("值"));
        // Position buttons are numbered 0 to 8, top left to bottom right, so id 4 is the centre,
        // matching TPrintPosition::Center below.
        QCOMPARE(f.Positions->checkedId(), 4);
        QCOMPARE(f.Positions->button(2)->accessibleName(), QStringLiteral("中顶右"));
        // Width and height only for the specified size.
        QVERIFY(!f.SizeWidth->isEnabled());
        QVERIFY(!f.SizeHeight->isEnabled());
        f.SizeMode->setCurrentIndex(3);
        QVERIFY(f.SizeWidth->isEnabled() && f.SizeHeight->isEnabled());
        f.SizeMode->setCurrentIndex(2);
        QVERIFY(!f.SizeWidth->isEnabled());
        const TPrintSettings s = f.settings();
        QCOMPARE(s.sizeMode, TPrintSizeMode::StretchToPage);
        QCOMPARE(s.position, TPrintPosition::Center);
    }

    void boxesReadTextAndStepNeverBelowZero() {
        QPrinter printer;
        makePdfPrinter(printer, dir.filePath(QStringLiteral("unused.pdf")));
        const TImageBuffer pic = redPicture(10, 10);
        TfPrintForm2 f(&printer, pic);
        // "1,5" reads as 1.5, so a comma is accepted as the decimal separator.
        f.MarginTop->setText(QStringLiteral("1,5"));
        f.MarginLeft->setText(QStringLiteral("abc"));
        f.SizeWidth->setText(QStringLiteral("abc"));
        f.Gamma->setText(QString());
        TPrintSettings s = f.settings();
        QCOMPARE(s.marginTop, 1.5);
        // Unreadable or empty text falls back per kind of box: 0 for margins, 1 for sizes and
        // gamma.
        QCOMPARE(s.marginLeft, 0.0);  // margins count unreadable text as 0
        QCOMPARE(s.width, 1.0);       // sizes and gamma as 1
        QCOMPARE(s.gamma, 1.0);
        f.MarginRight->setText(QStringLiteral("0.01"));
        // Margins step by 0.01 and stop at 0: 0.01 down one step gives 0, another step stays 0,
        // three steps up give 0.03.
        f.MarginRight->stepBy(-1);
        QCOMPARE(f.MarginRight->text(), QStringLiteral("0"));
        f.MarginRight->stepBy(-1);
        QCOMPARE(f.MarginRight->text(), QStringLiteral("0"));
        f.MarginRight->stepBy(3);
        QCOMPARE(f.MarginRight->text(), QStringLiteral("0.03"));
        f.Gamma->setText(QStringLiteral("1"));
        // Gamma steps by 0.1, so 1 becomes 1.1.
        f.Gamma->stepBy(1);
        QCOMPARE(f.Gamma->text(), QStringLiteral("1.1"));
    }

    void previewPlacesThePictureAsThePage() {
        QPrinter printer;
        makePdfPrinter(printer, dir.filePath(QStringLiteral("unused.pdf")));
        const TImageBuffer pic = redPicture(600, 400);
        TfPrintForm2 f(&printer, pic);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // Button 0 puts the picture in the top left corner, which the placement below must match.
        f.Positions->button(0)->click();  // top left
        const QImage page = f.Preview->page();
        QVERIFY(!page.isNull());
        const QSize area = f.Preview->contentsRect().size();
        // The page fits the area less its 5-pixel border.
        QVERIFY(page.width() <= area.width() - 5 && page.height() <= area.height() - 5);
        QVERIFY(page.width() >= area.width() - 6 || page.height() >= area.height() - 6);
        TPrintPage scaled;
        // The printer page is scaled to the preview area the same way the preview draws it, so
        // placePicture's result is in preview pixels.
        previewScale(area.width(), area.height(), printerPage(printer), scaled);
        const TPrintPlacement p = placePicture(f.settings(), scaled, {600, 400, 0, 0});
        const QRect box = redBox(page);
        QVERIFY(!box.isEmpty());
        QVERIFY(qAbs(box.left() - p.left) <= 1);
        QVERIFY(qAbs(box.top() - p.top) <= 1);
        QVERIFY(qAbs(box.width() - p.width) <= 1);
        QVERIFY(qAbs(box.height() - p.height) <= 1);
        // The margin rectangle: dashed and inverting, so dark on the white page
        // and some of it white, not red, over the picture.
        const TMarginRect m = marginRect(f.settings(), scaled);
        int dark = 0, gaps = 0;
        // Scanning along the bottom margin line: dark pixels show the dashes drawn on white, gaps
        // show dash breaks or inverted pixels over the red picture.
        const int y = static_cast<int>(m.bottom);
        for (int x = static_cast<int>(m.left); x < static_cast<int>(m.right); ++x) {
            const QRgb c = page.pixel(x, y);
            if (qRed(c) < 60 && qGreen(c) < 60) ++dark; else ++gaps;
        }
        QVERIFY(dark > 0);
        QVERIFY(gaps > 0);
        // A change of the boxes redraws.
        f.SizeMode->setCurrentIndex(2);
        const QRect stretched = redBox(f.Preview->page());
        // QRect's right is inclusive, hence right() + 1; stretching must make the picture span the
        // margin rectangle within 2 pixels.
        QVERIFY2(qAbs(stretched.left() - m.left) <= 2 && qAbs(stretched.right() + 1 - m.right) <= 2,
                 qPrintable(QStringLiteral("%1..%2 in %3..%4").arg(stretched.left()).arg(stretched.right())
                                .arg(m.left).arg(m.right)));
    }

    void okPrintsToThePdfWhereThePlacementSays() {
        if (!test::havePdftoppm()) QSKIP("pdftoppm (poppler-utils) is not installed");
        const QString file = dir.filePath(QStringLiteral("form2.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        makePdfPrinter(printer, file);
        const TImageBuffer pic = redPicture(600, 400);
        TfPrintForm2 f(&printer, pic);
        bool asked = false;
        // The hook records any call; since the printer already has a file, OK must print without
        // asking.
        f.printDialog = [&](QPrinter&) { return asked = true; };
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.Positions->button(8)->click();  // bottom right
        f.MarginRight->setText(QStringLiteral("2"));
        const TPrintSettings s = f.settings();
        f.OKBtn->click();
        // OK hides the form once it has printed.
        QVERIFY(!f.isVisible());
        QVERIFY(!asked);
        const TPrintPlacement p = placePicture(s, printerPage(printer), {600, 400, 0, 0});
        const test::RgbRaster r = test::renderPdf(file.toStdString(), 72);
        QVERIFY(r.width > 0);
        // Letter paper at 72 dpi is 612 x 792 pixels.
        QVERIFY(qAbs(r.width - 612) <= 1 && qAbs(r.height - 792) <= 1);
        const test::Box b = test::findBox(r, test::isRed);
        // k converts printer dots to pixels of the 72 dpi render.
        const double k = 72.0 / printer.resolution();
        QVERIFY2(qAbs(b.left - p.left * k) <= 1, qPrintable(QString::number(b.left)));
        QVERIFY(qAbs(b.top - p.top * k) <= 1);
        QVERIFY(qAbs(b.right + 1 - (p.left + p.width) * k) <= 1);
        QVERIFY(qAbs(b.bottom + 1 - (p.top + p.height) * k) <= 1);
        // Bottom right within the margins: 2 inches from the right, 1 from the bottom.
        QVERIFY(qAbs(b.right + 1 - (612 - 144)) <= 1);
        QVERIFY(qAbs(b.bottom + 1 - (792 - 72)) <= 1);
    }

    void noPrinterAsksWhereToPrint() {
        // With no output file name, printPage must ask through printDialog where to print.
        QPrinter printer;  // the default printer, printing to no file
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString());
        const TImageBuffer pic = redPicture(10, 10);
        TfPrintForm2 f(&printer, pic);
        const QString file = dir.filePath(QStringLiteral("chosen.pdf"));
        f.printDialog = [&](QPrinter& p) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(file);
            return true;
        };
        // The hook points the printer at a file, so printPage succeeds and a non-empty PDF
        // appears.
        QVERIFY(f.printPage());
        QVERIFY(QFileInfo(file).size() > 0);
        f.printDialog = [](QPrinter&) { return false; };
        QPrinter other;
        other.setOutputFormat(QPrinter::PdfFormat);
        TfPrintForm2 g(&other, pic);
        g.printDialog = [](QPrinter&) { return false; };
        // A second form whose dialog returns false shows printPage reporting failure when the
        // question is declined.
        QVERIFY(!g.printPage());
    }

    void previewWindowTextsAndPrintKeepsItOpen() {
        if (!test::havePdftoppm()) QSKIP("pdftoppm (poppler-utils) is not installed");
        const QString file = dir.filePath(QStringLiteral("form1.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        makePdfPrinter(printer, file);
        const TImageBuffer pic = redPicture(300, 300);
        TfPrintForm1 f(&printer, pic);
        int setups = 0;
        // Counts setup calls and always returns true.
        f.pageSetupDialog = [&](QPrinter&) { return ++setups > 0; };
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QCOMPARE(f.windowTitle(), QStringLiteral("打印"));
        QVERIFY(f.windowState() & Qt::WindowMaximized);
        QCOMPARE(f.MarginLeft->toolTip(), QStringLiteral("左边缘"));
        QCOMPARE(f.MarginTop->toolTip(), QStringLiteral("顶边缘"));
        QCOMPARE(f.MarginRight->toolTip(), QStringLiteral("右边缘"));
        QCOMPARE(f.MarginBottom->toolTip(), QStringLiteral("底边缘"));
        QCOMPARE(f.SizeMode->toolTip(), QStringLiteral("定位/尺寸"));
        QCOMPARE(f.SizeMode->itemText(3), QStringLiteral("Specified size"));
        QCOMPARE(f.SizeMode->currentIndex(), 1);
        QCOMPARE(f.Gamma->toolTip(), QStringLiteral("Gamma 校正"));
        QCOMPARE(f.SetupBtn->toolTip(), QStringLiteral("打印设置"));
        QCOMPARE(f.PrintBtn->toolTip(), QStringLiteral("打印"));
        QCOMPARE(f.CloseBtn->text(), QStringLiteral("关"));
        QCOMPARE(f.PrintItem->text(), QStringLiteral("打印"));
        QCOMPARE(f.SetupItem->text(), QStringLiteral("打印设置..."));
        QCOMPARE(f.CloseItem->text(), QStringLiteral("关"));
        const QStringList hints = printPositionHints();
        // The nine position buttons carry printPositionHints in button-id order.
        for (int i = 0; i < 9; ++i) QCOMPARE(f.Positions->button(i)->toolTip(), hints[i]);
        QCOMPARE(f.Positions->checkedId(), 4);
        // The tool bar holds the controls in their order.
        const QList<QAction*> acts = f.ToolBar1->actions();
        // The tool bar starts with the left margin box and ends with the close button.
        QCOMPARE(f.ToolBar1->widgetForAction(acts.first()), static_cast<QWidget*>(f.MarginLeft));
        QCOMPARE(f.ToolBar1->widgetForAction(acts.last()), static_cast<QWidget*>(f.CloseBtn));
        // A big preview area gives a big page.
        QVERIFY(f.Preview->page().height() > 200);

        f.SetupBtn->click();
        QCOMPARE(setups, 1);
        // Unlike the dialog form's OK, printing here leaves the window open.
        f.PrintBtn->click();
        QVERIFY(f.isVisible());
        const test::RgbRaster r = test::renderPdf(file.toStdString(), 72);
        QVERIFY(r.width > 0);
        const test::Box b = test::findBox(r, test::isRed);
        // Fit to page, centred: 6.5 inches square, centred in the 9-inch height.
        QVERIFY(qAbs(b.left - 72) <= 1);
        QVERIFY(qAbs(b.width() - 468) <= 1);
        QVERIFY(qAbs(b.top - (72 + (648 - 468) / 2)) <= 1);
        f.CloseBtn->click();
        QVERIFY(!f.isVisible());
    }
};

// QTEST_MAIN supplies the QApplication that the forms and printers need.
QTEST_MAIN(PrintFormsTest)
#include "PrintFormsTest.moc"
