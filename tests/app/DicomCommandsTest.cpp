// DICOM in the main window: files by extension and marker, the
// window/level tool and dialog values, frames, and the pixel readout.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QListWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include "AppTestSupport.h"
#include "dicom/DamagedFixture.h"
#include "dicom/DicomStream.h"

#include "app/ChildWin.h"
#include "app/MainForm.h"
#include "ui/WindowLevelDialog.h"
#include "view/ImageView.h"
#include "view/ViewCursors.h"
#include "view/WindowLevelTool.h"

using namespace vtl;

// One main form serves all tests: initTestCase shows it, cleanup closes every document after each
// test, and cleanupTestCase deletes it.
class DicomCommandsTest : public QObject {
    Q_OBJECT

    TMainForm* form = nullptr;
    QTemporaryDir dir;

    // Writes the bytes into the temporary folder and returns the full path, or an empty string
    // when the file cannot be opened.
    QString write(const QString& name, const std::vector<std::uint8_t>& b) {
        const QString path = dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return {};
        f.write(reinterpret_cast<const char*>(b.data()), static_cast<qint64>(b.size()));
        return path;
    }

    // 3 x 1 CT, rescale -1024, two frames.
    static std::vector<std::uint8_t> twoFrames() {
        DicomStream s;
        // Values are padded to an even length, as DICOM requires; rows 1 and columns 3 at 16 bits,
        // spacing 0.5 mm each way, rescale intercept -1024 and slope 1.
        s.preamble().el(0x0008, 0x0060, "CT").el(0x0028, 0x0008, "2 ");
        s.el16(0x0028, 0x0010, 1).el16(0x0028, 0x0011, 3).el16(0x0028, 0x0100, 16).el16(0x0028, 0x0101, 16);
        s.el(0x0028, 0x0030, "0.5\\0.5 ").el(0x0028, 0x1052, "-1024 ").el(0x0028, 0x1053, "1 ");
        // 12 bytes of pixel data are 2 frames of 3 samples of 2 bytes: frame 1 stores 0, 1024,
        // 1064 (-1024, 0 and 40 HU), frame 2 stores 1064, 1064, 0.
        s.header(0x7FE0, 0x0010, 12).samples16({0, 1024, 1064}).samples16({1064, 1064, 0});
        return s.b;
    }

    // Cursors are compared as images of their pixmaps.
    static QImage cursorImage(const QCursor& c) { return c.pixmap().toImage(); }
    static QImage cursorOver(TImageView* v) { return cursorImage(v->viewport()->cursor()); }

    static void mouse(TImageView* v, QEvent::Type t, QPoint p, Qt::MouseButton b, Qt::MouseButtons held) {
        // The event carries viewport coordinates and the matching screen position and goes
        // straight to the viewport, where the view takes mouse input; it is handled before
        // sendEvent returns.
        QMouseEvent e(t, QPointF(p), v->viewport()->mapToGlobal(QPointF(p)), b, held, Qt::NoModifier);
        QApplication::sendEvent(v->viewport(), &e);
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        QDir::setCurrent(dir.path());
        // Any error message fails the running test; tests that expect messages swap in their own
        // hook and restore this one afterwards.
        app::errorHook() = [](QWidget*, const QString& text) { QFAIL(qPrintable(text)); };
        form = showMainForm();
    }
    void cleanup() { closeAllDocuments(form); }
    void cleanupTestCase() { delete form; }

    void extensionlessAndCompressedFilesOpenAsDicom() {
        QFile src(QStringLiteral(VTL_TEST_DATA "/../dicom/fixtures/ct16_jpeg_sv1.dcm"));
        QVERIFY(src.open(QIODevice::ReadOnly));
        const QByteArray bytes = src.readAll();
        // The fixture is copied under a name without an extension, so it must be recognised as
        // DICOM from its content.
        const QString path = write(QStringLiteral("IM000001"), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        TMDIChild* doc = form->OpenDocument(path, false);
        QVERIFY(doc->Panel1->isVisible());
        QVERIFY(doc->Memo1->toPlainText().contains(QStringLiteral("(0028,0010) rows")));
        const Document& d = doc->ImageView1->document();
        QVERIFY(d.stored);
        QCOMPARE(d.image().width(), 64);
        QCOMPARE(d.stored->unit, std::string("HU"));
        QVERIFY(!doc->Modified);
    }

    void windowsAreNoEditsAndOperationsTurnThemOff() {
        TMDIChild* doc = form->OpenDocument(write(QStringLiteral("w.dcm"), twoFrames()), false);
        Document& d = doc->ImageView1->document();
        QVERIFY(d.stored);
        // A window of centre 40 and width 400 spans -160 to 240 HU, so 0 HU lies 160/400 of the
        // way up and its byte is 102, as checked below; windowing counts as no edit, leaving
        // neither a modified flag nor an undo step.
        QVERIFY(form->applyWindowTo(doc, 40, 400));
        QVERIFY(!doc->Modified);
        QVERIFY(!d.undo().canUndo());
        QCOMPARE(form->windowStatus()->text(), QStringLiteral("Window C 40 W 400 HU"));
        QCOMPARE(int(d.image().scanline(0)[3]), 102);  // 0 HU

        // The tool: a drag to the right widens the window.
        form->WindowLevelTool1->setChecked(true);
        TImageView* v = doc->ImageView1;
        // Image pixel (1, 0) is the 0 HU sample; a 50-pixel drag to the right with the left button
        // held widens the window and keeps its centre at 40.
        const QPoint at = v->imageToClient(QPoint(1, 0));
        mouse(v, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        mouse(v, QEvent::MouseMove, at + QPoint(50, 0), Qt::NoButton, Qt::LeftButton);
        mouse(v, QEvent::MouseButtonRelease, at + QPoint(50, 0), Qt::LeftButton, Qt::NoButton);
        form->WindowLevelTool1->setChecked(false);
        QVERIFY(d.stored->windowWidth > 400);
        QCOMPARE(d.stored->windowCenter, 40.0);
        QVERIFY(!doc->Modified);
        QVERIFY(!d.undo().canUndo());

        // Negative is an edit: the document becomes modified, its stored samples stale,
        // applyWindowTo refuses, and the status names the operation.
        form->runCommand(QStringLiteral("Negative1"));
        QVERIFY(doc->Modified);
        QVERIFY(d.stored->stale);
        QVERIFY(!form->applyWindowTo(doc, 40, 400));
        QVERIFY(form->windowStatus()->text().contains(QStringLiteral("Negative")));
    }

    void framesByPageDownAndTheFrameBox() {
        TMDIChild* doc = form->OpenDocument(write(QStringLiteral("two.dcm"), twoFrames()), false);
        QCoreApplication::processEvents();
        Document& d = doc->ImageView1->document();
        QCOMPARE(d.stored->frames, 2);
        QVERIFY(form->frameBox()->isVisibleTo(form));
        // The frame box counts from 1 while stored frames count from 0, so box value 2 is frame 1.
        QCOMPARE(form->frameBox()->value(), 1);
        form->NextFrame1->trigger();
        QCOMPARE(d.stored->frame, 1);
        QCOMPARE(form->frameBox()->value(), 2);
        // Byte 6 is the first channel of pixel 2, three bytes per pixel.
        QCOMPARE(int(d.image().scanline(0)[6]), 0);  // -1024 HU, the darkest of frame 2
        form->PrevFrame1->trigger();
        QCOMPARE(d.stored->frame, 0);
        form->frameBox()->setValue(2);
        QCOMPARE(d.stored->frame, 1);
        QVERIFY(!doc->Modified);
    }

    void readoutForEveryDocument() {
        TMDIChild* dicom = form->OpenDocument(write(QStringLiteral("r.dcm"), twoFrames()), false);
        TImageView* v = dicom->ImageView1;
        mouse(v, QEvent::MouseMove, v->imageToClient(QPoint(2, 0)), Qt::NoButton, Qt::NoButton);
        // Stored 1064 with intercept -1024 gives 40 HU; the position is the pixel centre times the
        // spacing, (2 + 0.5) x 0.5 = 1.25 mm and (0 + 0.5) x 0.5 = 0.25 mm.
        QCOMPARE(form->pixelReadout()->text(), QStringLiteral("x 2, y 0: stored 1064, value 40 HU (1.25 mm, 0.25 mm)"));

        // A plain picture opened with true reads white and reports RGB instead of stored values.
        TMDIChild* plain = form->OpenDocument(QStringLiteral("New9.jpg"), true);
        TImageView* pv = plain->ImageView1;
        mouse(pv, QEvent::MouseMove, pv->imageToClient(QPoint(3, 4)), Qt::NoButton, Qt::NoButton);
        QCOMPARE(form->pixelReadout()->text(), QStringLiteral("x 3, y 4: R 255, G 255, B 255"));
    }

    // Compressed pixel data that does not decode: File > Open says why and
    // opens nothing, rather than a document of noise.
    void undecodableCompressedFilesOpenNoDocument() {
        using test::Damage;
        // Each case damages a fixture in its own way; the second has no extension, so it too is
        // recognised by content, and the message must name its transfer syntax.
        struct Case {
            const char* name;
            const char* fixture;
            Damage how;
            const char* syntax;
        } cases[] = {
            {"broken.dcm", "ct16_jpeg_sv1.dcm", Damage::WipedJpegStart, "JPEG lossless"},
            {"IM000002", "ct16_rle.dcm", Damage::BadRleHeader, "RLE"},
        };
        QStringList errors;
        app::errorHook() = [&errors](QWidget*, const QString& text) { errors << text; };
        // A good document is opened first; after each failed open it must still be the only,
        // active and listed document.
        TMDIChild* other = form->OpenDocument(write(QStringLiteral("ok.dcm"), twoFrames()), false);
        for (const Case& c : cases) {
            errors.clear();
            const std::vector<std::uint8_t> damaged = test::damagedFixture(c.fixture, c.how);
            QVERIFY(!damaged.empty());
            const QString path = write(QString::fromLatin1(c.name), damaged);
            QVERIFY(!path.isEmpty());
            // The provider stands in for the file dialog, so FileOpenItemClick opens the damaged
            // file.
            form->openFileNameProvider = [path] { return path; };
            form->FileOpenItemClick();
            QCoreApplication::processEvents();
            QCOMPARE(form->documents().size(), 1);
            QCOMPARE(form->activeDocument(), other);
            QCOMPARE(form->findListEntry(path), -1);
            QCOMPARE(form->ListBox1->count(), 1);
            QCOMPARE(errors.size(), 1);
            QVERIFY2(errors[0].contains(path), qPrintable(errors[0]));
            QVERIFY2(errors[0].contains(QString::fromLatin1(c.syntax)), qPrintable(errors[0]));
            QVERIFY2(errors[0].contains(QStringLiteral("cannot be decoded")), qPrintable(errors[0]));
        }
        // The provider is cleared and the failing error hook restored, so later tests run as
        // before.
        form->openFileNameProvider = nullptr;
        app::errorHook() = [](QWidget*, const QString& text) { QFAIL(qPrintable(text)); };
    }

    void theToolBarButtonIsTheToolAndShowsItsCursor() {
        QToolButton* button = form->WindowLevelBtn;
        QVERIFY(button);
        QVERIFY(!button->accessibleName().isEmpty());
        QVERIFY(!button->toolTip().isEmpty());
        // The button sits directly on the tool bar panel, where the accessibility test counts it.
        QCOMPARE(button->parentWidget(), static_cast<QWidget*>(form->SpeedPanel));

        TMDIChild* plain = form->OpenDocument(QStringLiteral("New9.jpg"), true);
        QCoreApplication::processEvents();
        // A plain picture has no stored samples to window, so both the button and the menu entry
        // are disabled while it is active.
        QVERIFY(!button->isEnabled());
        QVERIFY(!form->WindowLevelTool1->isEnabled());

        TMDIChild* dicom = form->OpenDocument(write(QStringLiteral("b.dcm"), twoFrames()), false);
        QCoreApplication::processEvents();
        QCOMPARE(form->activeDocument(), dicom);
        QVERIFY(button->isEnabled());
        TImageView* v = dicom->ImageView1;
        // The view's own cursor before the tool is on, compared with the tool's cursor.
        const QImage own = cursorOver(v);
        const QImage tool = cursorImage(view::windowLevelCursor());
        QVERIFY(own != tool);

        button->click();
        QVERIFY(form->WindowLevelTool1->isChecked());
        QVERIFY(form->windowLevelTool()->active());
        QCOMPARE(cursorOver(v), tool);
        // Not over a picture the tool cannot window.
        QVERIFY(cursorOver(plain->ImageView1) != tool);
        // The view's own cursor changes stay hidden while the tool is on.
        v->setViewCursor(view::crHand);
        QCOMPARE(cursorOver(v), tool);

        form->WindowLevelTool1->trigger();  // the menu entry
        QVERIFY(!button->isChecked());
        QVERIFY(!form->windowLevelTool()->active());
        // Turning the tool off shows the cursor the view was given while the tool was on.
        QCOMPARE(cursorOver(v), cursorImage(view::cursorFor(view::crHand)));
        v->setViewCursor(view::crSelect);
        QCOMPARE(cursorOver(v), own);

        // An edit leaves no samples to window: the button goes off with the menu entry.
        button->click();
        // Negative leaves no samples to window, so the button is disabled and the view's cursor is
        // no longer the tool's.
        form->runCommand(QStringLiteral("Negative1"));
        QVERIFY(!button->isEnabled());
        QVERIFY(cursorOver(v) != tool);
        // The action is unchecked so the next test starts with the tool off.
        form->WindowLevelTool1->setChecked(false);
    }

    void theDialogOffersTheFilesWindowsFirst() {
        StoredSamples s;
        s.unit = "HU";
        s.fileWindows.push_back({40, 400, "SOFT"});
        TWindowLevelDialog dialog(s, 0, 100);
        const QStringList choices = dialog.choices();
        // The single file window comes first, followed by the built-in presets, six choices in
        // all.
        QCOMPARE(choices.size(), 6);
        QCOMPARE(choices[0], QStringLiteral("File: SOFT (C 40, W 400)"));
        QVERIFY(choices[2].startsWith(QStringLiteral("CT Lung")));
        // Choosing the CT Lung preset sets centre -600 and width 1500.
        dialog.choose(2);
        QCOMPARE(dialog.center(), -600.0);
        QCOMPARE(dialog.width(), 1500.0);
    }
};

QTEST_MAIN(DicomCommandsTest)
#include "DicomCommandsTest.moc"
