// The open and save dialogs and the parameter dialog, driven without blocking:
// opened with open(), their child widgets set as a user would.
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include "imagefiles/Codec.h"
#include "imagefiles/gui/DialogFilters.h"
#include "imagefiles/gui/IOPrevForm.h"
#include "imagefiles/ImageIO.h"
#include "imagefiles/gui/Metafile.h"
#include "imagefiles/gui/OpenImageDialog.h"
#include "imagefiles/gui/PreviewPane.h"
#include "imagefiles/gui/SaveImageDialog.h"

using namespace vtl;

namespace {

// Indices of the save filter's types.
enum { kJpeg, kGif, kTiff, kPcx, kPng, kWindowsBmp, kOs2Bmp, kDicom };

// Creates or truncates the file and writes the bytes; a file that cannot be opened is recorded as
// a test failure by the QVERIFY.
void writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Appends the low 16 bits of v, low byte first, which is the word order of every metafile value
// built here. For example, 0x041B becomes the bytes 1B 04.
void put16(QByteArray& b, int v) {
    b.append(static_cast<char>(v & 0xFF));
    b.append(static_cast<char>((v >> 8) & 0xFF));
}

// A placeable metafile of 120 x 80 pixels with one rectangle.
QByteArray smallWmf() {
    QByteArray b;
    // Placeable header words: 0xCDD7 and 0x9AC6 form its leading 32-bit value, then a zero word,
    // then the box 0,0 to 120,80. At 96 units per inch, one unit is one pixel. Three zero words
    // end it.
    for (int w : {0xCDD7, 0x9AC6, 0, 0, 0, 120, 80, 96, 0, 0, 0}) put16(b, w);
    // Standard header: type 1, 9 header words and version 0x300. The size of 19 words is these 9,
    // plus the 7-word rectangle, plus the 3-word end record. One object slot follows.
    for (int w : {1, 9, 0x300, 19, 0, 1, 8, 0, 0}) put16(b, w);
    // The 32-bit size 7 and the function come first. Then bottom 60, right 60, top 10 and left 10,
    // which gives a square from (10,10) to (60,60).
    for (int w : {7, 0, 0x041B, 60, 60, 10, 10}) put16(b, w);  // RECTANGLE
    for (int w : {3, 0, 0}) put16(b, w);                       // EOF
    return b;
}

// Builds a 24-bit picture so that reduced or encoded copies have distinct values to compare. Per
// pixel, the first byte rises with x, the second with y, and the third follows x XOR y. Example:
// with w = 40, x = 39 gives 39 * 255 / 40 = 248. The value 255 is never reached, since x < w.
vtl::TImageBuffer gradient(int w, int h) {
    vtl::TImageBuffer pic(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = pic.scanline(y) + 3 * x;
            p[0] = static_cast<std::uint8_t>(x * 255 / w);
            p[1] = static_cast<std::uint8_t>(y * 255 / h);
            p[2] = static_cast<std::uint8_t>((x ^ y) & 0xFF);
        }
    return pic;
}

}  // namespace

class ImageDialogsTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test. registerMetafileCodecs does not add its codecs twice, as
    // MetafileTest checks.
    void initTestCase() { vtl::registerMetafileCodecs(); }
    void filterLists();
    void typeChangeRewritesTheExtension_data();
    void typeChangeRewritesTheExtension();
    void okAddsTheTypesExtension_data();
    void okAddsTheTypesExtension();
    void initialNameSelectsItsType();
    void overwriteIsAsked();
    void parametersKeptOnOkRestoredOnCancel();
    void parameterPageFollowsTheTypedName_data();
    void parameterPageFollowsTheTypedName();
    void lossyPreviewEncodesWithTheParameters();
    void openPreview_data();
    void openPreview();
    void reducedPictureKeepsFormatAndPixels();
};

// The open filter yields 15 entries, from the combined list through to "All files". The save
// filter yields 8, in the order of the enum above, so an index into the type combo is a save type.
void ImageDialogsTest::filterLists() {
    const QStringList open = vtl::qtNameFilters(QString::fromUtf8(vtl::kOpenImageFilter));
    QCOMPARE(open.size(), 15);
    QCOMPARE(open.first(), QStringLiteral("All graphics (*.jpg *.jpeg *.gif *.tif *.tiff *.pcx *.png *.bmp *.wmf "
                                          "*.emf *.ico *.cur *.avi *.dicom *.dcm *.dic)"));
    QCOMPARE(open[1], QStringLiteral("JPEG Bitmap (JPG;JPEG) (*.jpg *.jpeg)"));
    QCOMPARE(open[7], QStringLiteral("OS/2 Bitmap (BMP) (*.bmp)"));
    // .dcm and .dic open through the DICOM reader too; files without
    // an extension (DICM at byte 128) are found under "All files".
    QCOMPARE(open[13], QStringLiteral("DICOM 3.0 file format(DICOM) (*.dicom *.dcm *.dic)"));
    QCOMPARE(open.last(), QStringLiteral("All files (*)"));
    const QStringList save = vtl::qtNameFilters(QString::fromUtf8(vtl::kSaveImageFilter));
    QCOMPARE(save, QStringList({QStringLiteral("JPEG Bitmap (JPG) (*.jpg)"),
                                QStringLiteral("CompuServe Bitmap (GIF) (*.gif)"),
                                QStringLiteral("TIFF Bitmap (TIF) (*.tif)"), QStringLiteral("PaintBrush (PCX) (*.pcx)"),
                                QStringLiteral("Portable Network Graphics (PNG) (*.png)"),
                                QStringLiteral("Windows Bitmap (BMP) (*.bmp)"),
                                QStringLiteral("OS/2 Bitmap (BMP) (*.bmp)"),
                                QStringLiteral("DICOM 3.0 file format(DICOM) (*.dicom)")}));

    vtl::TOpenImageDialog od;
    QCOMPARE(od.nameFilters(), open);
    // The dialogs use Qt's widget dialog rather than a native one. Any sidebar that dialog creates
    // must stay hidden.
    QVERIFY(od.testOption(QFileDialog::DontUseNativeDialog));
    const QWidget* sidebar = od.findChild<QWidget*>(QStringLiteral("sidebar"));
    QVERIFY(!sidebar || sidebar->isHidden());
    vtl::TSaveImageDialog sd;
    QCOMPARE(sd.nameFilters(), save);
    QCOMPARE(sd.acceptMode(), QFileDialog::AcceptSave);
    QVERIFY(sd.nameEdit() && sd.typeCombo());
}

void ImageDialogsTest::typeChangeRewritesTheExtension_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no extension") << "picture" << int(kGif) << "picture.gif";
    // Only the file-name part is cut, at its first dot, so "a.b.c" keeps "a". The folder row below
    // shows that "run.2" stays untouched.
    QTest::newRow("cut at the first dot") << "a.b.c" << int(kPng) << "a.png";
    QTest::newRow("OS/2 gives .bmp") << "scan.jpg" << int(kOs2Bmp) << "scan.bmp";
    QTest::newRow("DICOM") << "scan.tif" << int(kDicom) << "scan.dicom";
    QTest::newRow("dots in a folder stay") << "run.2/cells.old.jpg" << int(kTiff) << "run.2/cells.tif";
    // With an empty name, no extension is added and the edit stays empty.
    QTest::newRow("nothing typed") << "" << int(kPcx) << "";
}

void ImageDialogsTest::typeChangeRewritesTheExtension() {
    QFETCH(QString, typed);
    QFETCH(int, type);
    QFETCH(QString, expected);
    vtl::TSaveImageDialog dlg;
    dlg.open();
    // The index first goes to a type other than the target: 1 when the target is JPEG at 0, else
    // 0. This makes the setCurrentIndex below a real change that emits its signals, as a click
    // would.
    dlg.typeCombo()->setCurrentIndex(type == kJpeg ? 1 : 0);
    dlg.nameEdit()->setText(typed);
    // As a click in the list does: the index changes, then Qt's own handler runs.
    dlg.typeCombo()->setCurrentIndex(type);
    emit dlg.typeCombo()->activated(type);
    QCOMPARE(dlg.nameEdit()->text(), expected);
    dlg.reject();
}

void ImageDialogsTest::okAddsTheTypesExtension_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("expected");
    QTest::newRow("GIF") << "picture" << int(kGif) << "picture.gif";
    QTest::newRow("OS/2 Bitmap writes .bmp") << "scan" << int(kOs2Bmp) << "scan.bmp";
    QTest::newRow("Windows Bitmap writes .bmp") << "scan" << int(kWindowsBmp) << "scan.bmp";
    // A typed extension wins over the selected type, so the JPEG type does not turn "cells.png"
    // into "cells.jpg".
    QTest::newRow("an extension is kept") << "cells.png" << int(kJpeg) << "cells.png";
}

void ImageDialogsTest::okAddsTheTypesExtension() {
    QFETCH(QString, typed);
    QFETCH(int, type);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    vtl::TSaveImageDialog dlg;
    dlg.setDirectory(dir.path());
    dlg.open();
    dlg.typeCombo()->setCurrentIndex(type);
    dlg.nameEdit()->setText(typed);
    // accept() completes the name and, since no such file exists, closes the dialog. FileName() is
    // then the absolute path inside the directory set above.
    dlg.accept();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.FileName(), QDir(dir.path()).filePath(expected));
}

void ImageDialogsTest::initialNameSelectsItsType() {
    QTemporaryDir dir;
    const struct {
        const char* name;
        int type;
    } cases[] = {{"scan.PCX", kPcx}, {"cells.png", kPng}, {"New3.jpg", kJpeg}, {"old.bmp", kWindowsBmp}};
    for (const auto& c : cases) {
        vtl::TSaveImageDialog dlg;
        // The combo starts on DICOM, a type no case name uses. Each expected index must therefore
        // come from the name given to setFileName, which open() applies.
        dlg.typeCombo()->setCurrentIndex(kDicom);
        dlg.setFileName(dir.filePath(QString::fromLatin1(c.name)));
        dlg.open();
        QCOMPARE(dlg.typeCombo()->currentIndex(), c.type);
        QCOMPARE(dlg.nameEdit()->text(), QString::fromLatin1(c.name));
        dlg.accept();
        QCOMPARE(dlg.FileName(), dir.filePath(QString::fromLatin1(c.name)));
    }
}

void ImageDialogsTest::overwriteIsAsked() {
    QTemporaryDir dir;
    // This is the existing file that the PNG save in each pass would replace.
    writeFile(dir.filePath(QStringLiteral("old.png")), "x");
    for (const bool answer : {false, true}) {
        vtl::TSaveImageDialog dlg;
        QStringList asked;
        // The callback receives the full path after .png is added and returns whether to
        // overwrite. False keeps the dialog open with no file name; true accepts.
        dlg.setOverwriteQuestion([&](const QString& p) {
            asked << p;
            return answer;
        });
        dlg.setDirectory(dir.path());
        dlg.open();
        dlg.typeCombo()->setCurrentIndex(kPng);
        dlg.nameEdit()->setText(QStringLiteral("old"));  // the question comes after .png is added
        dlg.accept();
        QCOMPARE(asked, QStringList{dir.filePath(QStringLiteral("old.png"))});
        QCOMPARE(dlg.isVisible(), !answer);
        QCOMPARE(dlg.FileName().isEmpty(), !answer);
        // A refused overwrite leaves the dialog visible, so it is closed here before the next
        // pass.
        if (!answer) dlg.reject();
    }
    // A new name is not asked about.
    vtl::TSaveImageDialog fresh;
    bool asked = false;
    // Records the call and answers yes. asked must stay false, because new.png does not exist.
    fresh.setOverwriteQuestion([&](const QString&) { return asked = true; });
    fresh.setDirectory(dir.path());
    fresh.open();
    fresh.nameEdit()->setText(QStringLiteral("new.png"));
    fresh.accept();
    QVERIFY(!asked);
    QCOMPARE(fresh.result(), int(QDialog::Accepted));
}

void ImageDialogsTest::parametersKeptOnOkRestoredOnCancel() {
    const vtl::TImageBuffer pic = gradient(40, 30);
    // Each pass starts from a fresh TImageIO with quality 80 and compression 6. The true pass
    // accepts the save dialog and the false pass cancels it.
    for (const bool ok : {true, false}) {
        QTemporaryDir dir;
        vtl::TImageIO io;
        io.params.jpegQuality = 80;
        io.params.pngCompression = 6;
        vtl::TSaveImageDialog dlg;
        dlg.AttachImageIO(&io, &pic);
        dlg.setDirectory(dir.path());
        dlg.setFileName(QStringLiteral("cells.jpg"));
        dlg.open();
        QVERIFY(dlg.advancedButton()->isEnabled());

        // The page comes from "cells.jpg". Accepting the form writes its values into io.params at
        // once, before the save dialog itself is accepted.
        vtl::TIOPrevForm* form = dlg.openParameters();
        QVERIFY(form);
        QCOMPARE(form->currentPage(), vtl::TIOPrevForm::PageJpeg);
        form->findChild<QSpinBox*>(QStringLiteral("jpegQuality"))->setValue(30);
        form->accept();
        QCOMPARE(io.params.jpegQuality, 30);

        // The parameter dialog's own Cancel changes nothing.
        form = dlg.openParameters();
        form->findChild<QSpinBox*>(QStringLiteral("pngLevel"))->setValue(1);
        form->reject();
        QCOMPARE(io.params.pngCompression, 6);

        if (ok) {
            dlg.accept();
            QCOMPARE(dlg.FileName(), QDir(dir.path()).filePath(QStringLiteral("cells.jpg")));
            QCOMPARE(io.params.jpegQuality, 30);
            // The main window keeps its dialog: a later Cancel goes back to what
            // that run started with, not to the first run's parameters.
            dlg.open();
            QVERIFY(dlg.FileName().isEmpty());
            form = dlg.openParameters();
            form->findChild<QSpinBox*>(QStringLiteral("jpegQuality"))->setValue(55);
            form->accept();
            QCOMPARE(io.params.jpegQuality, 55);
            dlg.reject();
            QCOMPARE(io.params.jpegQuality, 30);
        } else {
            // Cancelling the save dialog also undoes the accepted form, so quality returns from 30
            // to the 80 it had when open() ran.
            dlg.reject();
            QCOMPARE(io.params.jpegQuality, 80);
        }
    }
}

void ImageDialogsTest::parameterPageFollowsTheTypedName_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("page");
    // The page follows the typed extension even while the combo says JPEG. It ignores case
    // (".TIFF") and covers extensions outside the save filter, such as ".vst" and ".j2k".
    QTest::newRow("png name") << "x.png" << int(kJpeg) << int(vtl::TIOPrevForm::PagePng);
    QTest::newRow("tiff name") << "x.TIFF" << int(kJpeg) << int(vtl::TIOPrevForm::PageTiff);
    QTest::newRow("targa name") << "x.vst" << int(kJpeg) << int(vtl::TIOPrevForm::PageTga);
    QTest::newRow("jpeg 2000 name") << "x.j2k" << int(kJpeg) << int(vtl::TIOPrevForm::PageJpeg2000);
    QTest::newRow("no extension: the type's") << "x" << int(kPcx) << int(vtl::TIOPrevForm::PagePcx);
}

void ImageDialogsTest::parameterPageFollowsTheTypedName() {
    QFETCH(QString, typed);
    QFETCH(int, type);
    QFETCH(int, page);
    vtl::TImageIO io;
    vtl::TSaveImageDialog dlg;
    dlg.AttachImageIO(&io, nullptr);
    dlg.open();
    dlg.typeCombo()->setCurrentIndex(type);
    dlg.nameEdit()->setText(typed);
    vtl::TIOPrevForm* form = dlg.openParameters();
    QCOMPARE(int(form->currentPage()), page);
    QVERIFY(form->previewImage().isNull());  // no picture attached, no preview
    dlg.reject();
}

void ImageDialogsTest::lossyPreviewEncodesWithTheParameters() {
    const vtl::TImageBuffer pic = gradient(600, 300);
    vtl::SaveParams params;
    // The ".jpg" extension alone picks the JPEG page; the picture pointer gives the form something
    // to preview.
    vtl::TIOPrevForm form(params, &pic, ".jpg");
    QCOMPARE(form.currentPage(), vtl::TIOPrevForm::PageJpeg);
    if (!vtl::codecForWrite(".jpg") || !vtl::codecForRead(".jpg")) {
        // The page still edits its parameters, without a preview.
        QVERIFY(form.previewImage().isNull());
        QSKIP("no JPEG codec in this build");
    }
    // Sets the quality and re-encodes through refreshPreview(), then reads the byte count from
    // previewText(). The number starts six characters after the first ", " and ends at the next
    // space. A text without such a number gives 0 from toLongLong, which fails the check below.
    auto encodedBytes = [&](int quality) {
        form.findChild<QSpinBox*>(QStringLiteral("jpegQuality"))->setValue(quality);
        form.refreshPreview();
        const QString text = form.previewText();
        const qsizetype comma = text.indexOf(QStringLiteral(", "));
        return text.mid(comma + 6).section(QLatin1Char(' '), 0, 0).toLongLong();
    };
    // Quality 10 runs before 95, so the form is left at 95, as the last check expects.
    const qint64 low = encodedBytes(10);
    const qint64 high = encodedBytes(95);
    QVERIFY2(low > 0 && low < high, qPrintable(QStringLiteral("%1 vs %2").arg(low).arg(high)));
    // The preview shows the reduced copy as decoded back.
    QCOMPARE(form.previewImage().size(), QSize(vtl::TIOPrevForm::kPreviewSide, vtl::TIOPrevForm::kPreviewSide / 2));
    QVERIFY(form.previewText().startsWith(QStringLiteral("256 x 128")));
    QCOMPARE(form.params().jpegQuality, 95);
}

void ImageDialogsTest::openPreview_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("picture");
    QTest::addColumn<qint64>("sparseSize");  // grown to this size without writing
    // Each row gives a file name (empty means nothing is written), its bytes, the expected preview
    // text, whether a picture appears, and a size to extend the file to.
    QTest::newRow("metafile") << "scene.wmf" << smallWmf() << "120 x 80 x 24 bit" << true << qint64(0);
    QTest::newRow("damaged") << "broken.wmf" << QByteArray("not a metafile at all") << "无法预览" << false
                             << qint64(0);
    // An AVI file gives neither preview text nor a picture.
    QTest::newRow("video: nothing") << "clip.avi" << QByteArray("RIFF....AVI ") << "" << false << qint64(0);
    QTest::newRow("no such file") << "" << QByteArray() << "" << false << qint64(0);
    // The bytes are a valid metafile. Only the size, one byte over kMaxPreviewFileBytes, keeps it
    // from being previewed.
    QTest::newRow("beyond the preview limit") << "huge.wmf" << smallWmf() << "文件太大, 不预览" << false
                                              << qint64(vtl::TOpenImageDialog::kMaxPreviewFileBytes + 1);
}

void ImageDialogsTest::openPreview() {
    QFETCH(QString, name);
    QFETCH(QByteArray, data);
    QFETCH(QString, text);
    QFETCH(bool, picture);
    QFETCH(qint64, sparseSize);
    QTemporaryDir dir;
    // An empty name stands for missing.png, a path that is never written.
    const QString path = dir.filePath(name.isEmpty() ? QStringLiteral("missing.png") : name);
    if (!name.isEmpty()) writeFile(path, data);
    if (sparseSize > 0) QVERIFY(QFile::resize(path, sparseSize));
    writeFile(dir.filePath(QStringLiteral("scene.wmf")), smallWmf());
    vtl::TOpenImageDialog dlg;
    dlg.setDirectory(dir.path());
    dlg.open();
    // A valid picture is shown first, so each row that expects no picture also proves that
    // showPreviewOf clears the old one.
    dlg.showPreviewOf(dir.filePath(QStringLiteral("scene.wmf")));  // a stale picture must not stay
    dlg.showPreviewOf(path);
    QCOMPARE(dlg.previewText(), text);
    QCOMPARE(!dlg.previewPane()->picture().isNull(), picture);
    dlg.reject();
}

void ImageDialogsTest::reducedPictureKeepsFormatAndPixels() {
    // A 1-bit picture whose right half, from x = 500 on, is set.
    vtl::TImageBuffer bw(1000, 10, vtl::PixelFormat::Bw1);
    for (int x = 0; x < 1000; ++x)
        for (int y = 0; y < 10; ++y) bw.setBit(x, y, x >= 500);
    // Reducing 1000 x 10 to a longer side of 100 divides both sides by 10, giving 100 x 1. The
    // edge at 500 lands between reduced columns 49 and 50.
    const vtl::TImageBuffer r = vtl::reducedPicture(bw, 100);
    QCOMPARE(r.format(), vtl::PixelFormat::Bw1);
    QCOMPARE(r.width(), 100);
    QCOMPARE(r.height(), 1);
    QVERIFY(!r.bit(49, 0));
    QVERIFY(r.bit(50, 0));

    const vtl::TImageBuffer g = gradient(64, 32);
    const vtl::TImageBuffer same = vtl::reducedPicture(g, 256);
    // A limit of 256 is above both sides, 64 and 32, so the same pixels come back.
    QVERIFY(same.samePixels(g));  // small pictures are not enlarged
    const vtl::TImageBuffer half = vtl::reducedPicture(g, 32);
    QCOMPARE(half.width(), 32);
    QCOMPARE(half.height(), 16);
    // Halving maps reduced (x, y) to source (2x, 2y): reduced pixel 0 of row 5 equals source pixel
    // 0 of row 10, and reduced pixel 7 equals source pixel 14. The exact match shows one source
    // pixel is picked, not averaged. The first bytes of source pixels 14 and 15 differ: 55 and 59.
    QVERIFY(std::equal(half.scanline(5), half.scanline(5) + 3, g.scanline(10)));
    QVERIFY(std::equal(half.scanline(5) + 3 * 7, half.scanline(5) + 3 * 8, g.scanline(10) + 3 * 14));
}

// QTEST_MAIN creates the application object the widgets need and runs each private slot. The moc
// include supplies the Q_OBJECT code for a class declared in this .cpp.
QTEST_MAIN(ImageDialogsTest)
#include "ImageDialogsTest.moc"
