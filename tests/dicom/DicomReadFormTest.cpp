/*
 * Qt Test suite for the DICOM reader form. Each case builds a DICOM byte stream with DicomStream
 * and writes it to disk with writeInput. It then calls LoadDICOM with a program folder and reads
 * back the text.txt listing and the temp.bmp picture left in the form's scratch folder, comparing
 * them with the memo and image widgets. init gives every case an empty folder tree first, so files
 * from an earlier case cannot satisfy an existence check. The cases cover the byte-swap box, a
 * file with no usable picture, refused files, the cache fallback and the save refusal dialog.
 */
#include "dicom/gui/DicomReadForm.h"
#include "DicomStream.h"
#include "core/ImageError.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTimer>
#include <QtTest>

using namespace vtl;

namespace {

// Returns the written file's full path, or an empty string when it cannot be opened for writing.
QString writeInput(const QString& dir, const QString& name, const std::vector<std::uint8_t>& b) {
    QFile f(dir + "/" + name);
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(reinterpret_cast<const char*>(b.data()), qint64(b.size()));
    return f.fileName();
}

// A missing or unreadable file yields an empty array, so comparisons fail instead of throwing.
QByteArray slurp(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class DicomReadFormTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs this before every slot. program_ keeps its trailing slash because the checks
    // append file names to it directly.
    void init() {
        dir_ = QStringLiteral(VTL_TEST_TMP "/dicom-form/");
        QDir(dir_).removeRecursively();
        QDir().mkpath(dir_ + "program");
        program_ = dir_ + "program/";
    }

    void startsHiddenWithAnUncheckedFlipBox() {
        Tfrmdicomread form;
        QVERIFY(!form.isVisible());
        QCOMPARE(form.objectName(), QStringLiteral("frmdicomread"));
        QCOMPARE(form.windowTitle(), QStringLiteral("Basic DICOM reader"));
        QCOMPARE(form.CheckBox1->text(), QStringLiteral("Flip 16-Bit Data"));
        QVERIFY(!form.CheckBox1->isChecked());
    }

    void writesTheListingAndAPictureEveryLevelSurvives() {
        // 16 x 16 samples 0..255 x 257: scaled back onto exactly the levels 0..255.
        DicomStream s;
        // In the listing below, the caret and the two non-ASCII bytes of this name each show as a
        // dot, and the 10 equals the name's ten bytes.
        s.preamble().metaVersion().el(0x0010, 0x0010, "Doe^J\xE9r\xF4me").picture(16, 16, 16, {});
        // i·257 runs 0, 257, …, 65535, so the minimum-to-maximum scale to 8 bits maps sample i
        // back to level i. Pixel (x, y), with i = y·16 + x, must therefore read y·16 + x.
        for (std::uint32_t i = 0; i < 256; ++i) s.u16(std::uint16_t(i * 257));
        const QString input = writeInput(dir_, "levels.dicom", s.b);
        Tfrmdicomread form;
        QVERIFY(form.LoadDICOM(input, program_));
        QCOMPARE(form.scratchDir(), program_);

        const QByteArray listing = slurp(program_ + "text.txt");
        QCOMPARE(listing.toStdString(), form.dataSet().listing);
        QVERIFY(listing.contains("(0010,0010) patient name: 10 Doe.J.r.me\n"));
        QVERIFY(listing.endsWith("\nPixel value range: min= 0, max= 65535\n\n\nScaled 16-bit data to 8-bit data.\n\n"));
        QCOMPARE(form.memo1->toPlainText(), QString::fromLatin1(listing));

        // A reference decoder reads the bitmap back level for level.
        const QImage bmp(program_ + "temp.bmp", "BMP");
        QCOMPARE(bmp.size(), QSize(16, 16));
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const QRgb c = bmp.pixel(x, y);
                QCOMPARE(qRed(c), y * 16 + x);
                QCOMPARE(qGreen(c), y * 16 + x);
                QCOMPARE(qBlue(c), y * 16 + x);
            }
        QCOMPARE(form.Image->pixmap().size(), QSize(16, 16));
    }

    void flipBoxSwapsTheSamples() {
        // The bytes 0x12, 0x34 read little-endian give 0x3412 = 13330. With the box checked they
        // are swapped to 0x1234 = 4660.
        const QString input =
            writeInput(dir_, "swap.dicom", DicomStream().str("DICM").picture(1, 2, 16, {0x12, 0x34, 0x00, 0x00}).b);
        Tfrmdicomread form;
        QVERIFY(form.LoadDICOM(input, program_));
        QVERIFY(slurp(program_ + "text.txt").contains("min= 0, max= 13330"));
        QVERIFY(!slurp(program_ + "text.txt").contains("Flipped"));

        // The box takes effect only on the next load, so the same file is loaded again.
        form.CheckBox1->setChecked(true);
        QVERIFY(form.LoadDICOM(input, program_));
        QVERIFY(slurp(program_ + "text.txt").contains("\nFlipped 16-bit data.\n\nPixel value range: min= 0, max= 4660\n"));
    }

    void aFileWithoutPictureKeepsItsListingAndDropsTheOldPicture() {
        Tfrmdicomread form;
        QVERIFY(form.LoadDICOM(writeInput(dir_, "a.dicom", DicomStream().str("DICM").picture(2, 2, 8, {1, 2, 3, 4}).b), program_));
        QVERIFY(QFile::exists(program_ + "temp.bmp"));
        QVERIFY(!form.Image->pixmap().isNull());

        // Carries rows and columns over, but bits allocated 12 gives no picture.
        const QString second = writeInput(dir_, "b.dicom", DicomStream().str("DICM").el16(0x0028, 0x0100, 12).b);
        // A load without a picture returns false, yet it still rewrites the listing and removes
        // the previous temp.bmp and pixmap.
        QVERIFY(!form.LoadDICOM(second, program_));
        QCOMPARE(slurp(program_ + "text.txt"), QByteArray("12\n"));
        QCOMPARE(form.memo1->toPlainText(), QStringLiteral("12\n"));
        QVERIFY(!QFile::exists(program_ + "temp.bmp"));
        QVERIFY(form.Image->pixmap().isNull());
    }

    void refusedFilesRaiseAReadableErrorAndWriteNothing() {
        Tfrmdicomread form;
        const QString missing = dir_ + "missing.dicom";
        QVERIFY_THROWS_EXCEPTION(vtl::ImageError, form.LoadDICOM(missing, program_));
        // 40000 by 40000 samples at 16 bits would need 3.2 billion bytes, and the error must name
        // the reason and the path.
        const QString huge = writeInput(dir_, "huge.dicom", DicomStream().str("DICM").picture(40000, 40000, 16, {}).b);
        try {
            form.LoadDICOM(huge, program_);
            QFAIL("no error");
        } catch (const vtl::ImageError& e) {
            QVERIFY(QString::fromUtf8(e.what()).contains("too large"));
            QVERIFY(QString::fromUtf8(e.what()).contains(huge));
        }
        QVERIFY(!QFile::exists(program_ + "text.txt"));
        QVERIFY(!QFile::exists(program_ + "temp.bmp"));
    }

    void readOnlyProgramFolderFallsBackToTheCache() {
        // The program folder given below does not exist, so output must go to the vistranel folder
        // under this cache root, and scratchDir reports it.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(dir_ + "cache"));
        Tfrmdicomread form;
        const QString input = writeInput(dir_, "c.dicom", DicomStream().str("DICM").picture(1, 1, 8, {9}).b);
        QVERIFY(form.LoadDICOM(input, dir_ + "no-such-program-folder/"));
        QCOMPARE(form.scratchDir(), dir_ + "cache/vistranel/");
        QVERIFY(QFile::exists(dir_ + "cache/vistranel/temp.bmp"));
        QVERIFY(QFile::exists(dir_ + "cache/vistranel/text.txt"));
        qunsetenv("XDG_CACHE_HOME");
    }

    void dicomsaveShowsTheRefusal() {
        QApplication::setApplicationDisplayName(QStringLiteral("vistranel 1.0"));
        QString text, title;
        // The zero timer fires inside the message box's own modal loop. It records the text and
        // title and accepts the box so that dicomsave returns. With no modal box up, both strings
        // stay empty and the checks fail.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            text = box->text();
            title = box->windowTitle();
            box->accept();
        });
        dicomsave(nullptr);
        QCOMPARE(text, QStringLiteral("本版不支持DICOM的保存.请用其他格式保存."));
        QVERIFY(title.startsWith(QStringLiteral("vistranel 1.0")));
    }

private:
    QString dir_;
    QString program_;
};

QTEST_MAIN(DicomReadFormTest)
#include "DicomReadFormTest.moc"
