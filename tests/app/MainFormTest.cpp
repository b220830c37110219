/*
 * A Qt Test suite for the main window's handling of documents. It covers the command table and the
 * rule that turns document commands on and off, document names and list box entries, opening
 * pictures, missing files, damaged files, DICOM and AVI files, saves that are refused, close and
 * exit questions, window sizes and arrangement, zoom and the slider, the help window and the File
 * menu strip. One main window serves every test. Its question hook records each question and
 * returns the member answer, and cleanup resets the answer, the collected texts, the open
 * documents and the MainForm global. The helpers write test files into a temporary folder, and
 * command() triggers an action and then waits for the background operations it starts.
 */
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QMdiArea>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSlider>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QMessageBox>
#include <QTimer>
#include <QtEndian>
#include <QtTest>
#include <algorithm>

#include "AppTestSupport.h"

#include "app/AppGlobals.h"
#include "app/Artwork.h"
#include "app/ChildWin.h"
#include "app/FileMenuStrip.h"
#include "app/HelpWindow.h"
#include "imagefiles/ImageIO.h"
#include "imageproc/ImageProc.h"
#include "ui/OperationRunner.h"
#include "view/ImageView.h"
#include "app/MainForm.h"

using namespace vtl;

class MainFormTest : public QObject {
    Q_OBJECT

private:
    // Made in initTestCase and deleted in cleanupTestCase; cleanup points the MainForm global back
    // at it after each test.
    TMainForm* form = nullptr;
    // Made the current folder, so documents saved under relative names are written here.
    QTemporaryDir dir;
    // The text of each question the hook was asked, in order; cleared by cleanup.
    QStringList asked;
    // What the question hook answers. Tests set Yes or Cancel to choose how a close goes, and
    // cleanup sets No again.
    QMessageBox::StandardButton answer = QMessageBox::No;
    // Filled by both the error and the message hooks. Unlike the other suites, cleanup clears it
    // without failing the test, so each test checks it itself.
    QStringList errors;

    // The list box texts from top to bottom.
    QStringList listEntries() const {
        QStringList out;
        for (int i = 0; i < form->ListBox1->count(); ++i) out << form->ListBox1->item(i)->text();
        return out;
    }

    // o must be either a QAction or a QWidget; any other object gives a null widget here.
    bool enabled(QObject* o) const {
        if (auto* a = qobject_cast<QAction*>(o)) return a->isEnabled();
        return qobject_cast<QWidget*>(o)->isEnabled();
    }

    // Writes a small BMP by hand: 2 x 2, 24-bit.
    QString writeBmp(const QString& name, int w, int h) {
        // Each row byte is x*7+y, cut to 8 bits. The picture is written through TImageIO, and an
        // empty path is returned if saving fails, so callers check isEmpty.
        vtl::TImageBuffer img(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w * 3; ++x) img.scanline(y)[x] = static_cast<std::uint8_t>(x * 7 + y);
        const QString path = dir.filePath(name);
        vtl::TImageIO io;
        if (!io.SaveToFile(path.toStdString(), img)) return {};
        return path;
    }

    // A DICOM file: preamble, "DICM", then implicit little-endian elements: rows 2,
    // columns 3, 8 bits, pixels.
    QString writeDicom(const QString& name) {
        // 128 zero bytes and the DICM marker, then the data elements.
        QByteArray f(128, '\0');
        f += "DICM";
        // Each element is a 2-byte group, a 2-byte element number and a 4-byte length, all
        // little-endian, then the value bytes.
        auto element = [&](quint16 group, quint16 elem, const QByteArray& value) {
            QByteArray e(8, '\0');
            qToLittleEndian(group, e.data());
            qToLittleEndian(elem, e.data() + 2);
            qToLittleEndian(quint32(value.size()), e.data() + 4);
            f += e + value;
        };
        auto u16 = [](quint16 v) {
            QByteArray b(2, '\0');
            qToLittleEndian(v, b.data());
            return b;
        };
        // Rows 2 and columns 3 make a picture 3 wide and 2 high, and the six pixel bytes fill
        // exactly 3*2 pixels.
        element(0x0028, 0x0010, u16(2));
        element(0x0028, 0x0011, u16(3));
        element(0x0028, 0x0100, u16(8));
        element(0x7FE0, 0x0010, QByteArray("\x00\x40\x80\xC0\xE0\xFF", 6));
        const QString path = dir.filePath(name);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly)) return {};
        out.write(f);
        return path;
    }

    // Writes the bytes as given and returns the path, or an empty string if the file cannot be
    // opened.
    QString writeFile(const QString& name, const QByteArray& content) {
        const QString path = dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return {};
        f.write(content);
        return path;
    }

    // Runs a menu command as the user would, and waits for it to be in place.
    void command(const QString& action) {
        // A failed QVERIFY2 returns only from this helper, so the calling test goes on after it.
        QAction* a = form->findChild<QAction*>(action);
        QVERIFY2(a, qPrintable(action));
        a->trigger();
        // Waits for every operation the command started, so its result is in place when the call
        // returns.
        vtl::operationRunner().waitAll();
    }

    // Answers every real modal message box (those that bypass the hooks) with OK,
    // keeping their captions and texts, while it lives.
    struct ModalBoxes {
        QTimer timer;
        QStringList texts, titles;
        ModalBoxes() {
            QObject::connect(&timer, &QTimer::timeout, [this] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    texts << box->text();
                    titles << box->windowTitle();
                    box->accept();
                }
            });
            timer.start(0);
        }
    };

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        QDir::setCurrent(dir.path());
        // Records the text and returns whatever answer the running test has set.
        app::questionHook() = [this](QWidget*, const QString& text) {
            asked << text;
            return answer;
        };
        app::errorHook() = [this](QWidget*, const QString& text) { errors << text; };
        app::messageHook() = [this](QWidget*, const QString& text) { errors << text; };
        form = showMainForm();
        QVERIFY(form->isVisible());
    }

    void cleanup() {
        closeAllDocuments(form);
        asked.clear();
        errors.clear();
        answer = QMessageBox::No;
        MainForm = form;  // a test that failed half-way may have left it cleared
    }

    void cleanupTestCase() {
        delete form;
        MainForm = nullptr;
    }

    void commandTableHasTheCaptionsHintsAndShortcuts() {
        struct Row { const char* name; const char* caption; const char* hint; const char* shortcut; };
        // Captions and hints are UTF-8, and an empty shortcut means the action has none.
        const Row rows[] = {
            {"FileNewItem", "&N新建", "Create a new file", "Ctrl+N"},
            {"FileOpenItem", "&O打开", "Open an existing file", "Ctrl+O"},
            {"FileSaveItem", "&S保存", "Save current file", "Ctrl+S"},
            {"FileSaveAsItem", "&A另存为...", "Save current file as...", ""},
            {"FileExitItem", "&x退出", "Exit the application", "Alt+F4"},
            {"CutItem", "&t剪切", "Cut to clipboard", "Ctrl+X"},
            {"Crop1", "修剪", "修剪", ""},
            {"GetRGBchannels1", "RGB通道 ", "RGB通道 ", ""},
            {"ColorAdjust1", "&A调整色彩...", "A调整色彩", ""},
            {"Hiddentext1", "H&i隐含文本...", "Hi隐含文本", ""},
            {"WindowArrangeItem", "&A图标排列", "Arrange window icons at bottom of main window", ""},
            {"BarButton1", "Vistranel 帮助", "Vistranel 帮助", ""},
        };
        // Each action is found by its object name, and its text, status tip and shortcut string
        // must match the row.
        for (const Row& r : rows) {
            auto* a = form->findChild<QAction*>(QString::fromLatin1(r.name));
            QVERIFY2(a, r.name);
            QCOMPARE(a->text(), QString::fromUtf8(r.caption));
            QCOMPARE(a->statusTip(), QString::fromUtf8(r.hint));
            QCOMPARE(a->shortcut().toString(), QString::fromLatin1(r.shortcut));
        }
        QVERIFY(!form->Vistranel1->menuAction()->isEnabled());
        QVERIFY(form->Vistranel1->actions().isEmpty());
        QCOMPARE(form->windowTitle(), QStringLiteral("Vistranel分析--Ombrel"));
        QCOMPARE(form->SaveBtn->toolTip(), QStringLiteral("Save"));
        QVERIFY(form->SaveBtn->statusTip().isEmpty());
        // The slider runs at ten steps per zoom percent: 100% is 1000 and the top, 20000, is
        // 2000%.
        QCOMPARE(form->TrackBar1->maximum(), 20000);
        QCOMPARE(form->ComboBox1->count(), 10);
    }

    // With no documents, every document control is off, while the listed file and tool bar
    // controls stay on.
    void enablingRuleFollowsTheNumberOfDocuments() {
        form->UpdateMenuItems();
        for (QObject* o : form->documentControls()) QVERIFY2(!enabled(o), qPrintable(o->objectName()));
        // Always enabled.
        for (QObject* o : QList<QObject*>{form->FileNewItem, form->FileOpenItem, form->Printersetup1, form->FileExitItem,
                                          form->SpeedButton1, form->OpenBtn, form->SpeedButton8, form->SpeedButton9,
                                          form->SpeedButton10, form->SpeedButton11})
            QVERIFY2(enabled(o), qPrintable(o->objectName()));

        // A single document turns every document control on except Undo. The zoom box shows 100
        // and the slider shows 1000.
        form->FileNewItemClick();
        for (QObject* o : form->documentControls())
            if (o != form->Undo1) QVERIFY2(enabled(o), qPrintable(o->objectName()));
        QVERIFY(!form->Undo1->isEnabled());  // a new document has nothing to undo
        QCOMPARE(form->ComboBox1->currentText(), QStringLiteral("100"));
        QCOMPARE(form->TrackBar1->value(), 1000);

        form->FileNewItemClick();
        QCOMPARE(form->documents().size(), 2);
        QVERIFY(form->FileCloseItem->isEnabled());
    }

    void undoItemFollowsTheActiveDocument() {
        TMDIChild* a = form->OpenDocument(QStringLiteral("a.bmp"), true);
        TMDIChild* b = form->OpenDocument(QStringLiteral("b.bmp"), true);
        // Resizing b's canvas records an undo step, which enables Undo while b is active.
        vtl::TImageProc(b->ImageView1->document()).ResizeCanvas(10, 10);
        QVERIFY(form->Undo1->isEnabled());
        QVERIFY(b->Modified);
        form->mdiArea()->setActiveSubWindow(a);
        form->UpdateMenuItems();
        QVERIFY(!form->Undo1->isEnabled());
        // Only the menu item follows the active document's undo state; the tool bar button does
        // not.
        QVERIFY(form->SpeedButton3->isEnabled());  // the tool button stays enabled
        form->mdiArea()->setActiveSubWindow(b);
        form->UpdateMenuItems();
        QVERIFY(form->Undo1->isEnabled());
        form->Undo1Click();
        // Undo brings back the default blank width of 300, and with nothing left to undo the item
        // turns off.
        QCOMPARE(b->ImageView1->image().width(), 300);
        QVERIFY(!form->Undo1->isEnabled());
    }

    void newDocumentsAreNumberedByTheCountOfOpenDocuments() {
        form->FileNewItemClick();
        form->FileNewItemClick();
        QCOMPARE(listEntries(), (QStringList{QStringLiteral("New1.jpg"), QStringLiteral("New2.jpg")}));
        TMDIChild* first = form->documents().at(0);
        const vtl::TImageBuffer& img = first->ImageView1->image();
        QCOMPARE(img.width(), 300);
        QCOMPARE(img.height(), 300);
        // Row 150, byte 450 is the blue byte of pixel 150 (3*150), and 255 there shows a white
        // blank.
        QCOMPARE(int(img.scanline(150)[450]), 255);  // white
        QVERIFY(!first->Modified);
        QVERIFY(!first->ImageView1->document().undo().canUndo());

        // New1.jpg closes, leaving one document, so the next new document is numbered from that
        // count and is named New2.jpg again.
        first->close();
        QCoreApplication::processEvents();
        form->FileNewItemClick();
        QCOMPARE(listEntries(), (QStringList{QStringLiteral("New2.jpg"), QStringLiteral("New2.jpg")}));
        // Closing either deletes the first equal entry; one remains.
        form->documents().last()->close();
        QCoreApplication::processEvents();
        QCOMPARE(listEntries(), QStringList{QStringLiteral("New2.jpg")});
    }

    void listLookupsFindTheFirstEntryIgnoringCase() {
        const QString path = writeBmp(QStringLiteral("Twice.bmp"), 4, 3);
        QVERIFY(!path.isEmpty());
        TMDIChild* one = form->OpenDocument(path, false);
        TMDIChild* two = form->OpenDocument(path, false);
        QCOMPARE(form->ListBox1->count(), 2);
        // The lookup ignores case and returns the first of the two equal entries.
        QCOMPARE(form->findListEntry(path.toUpper()), 0);
        form->mdiArea()->setActiveSubWindow(one);
        form->mdiArea()->setActiveSubWindow(two);
        // Activating the second copy still selects row 0, the first entry with its name.
        QCOMPARE(form->ListBox1->currentRow(), 0);
        QCOMPARE(two->ImageView1->image().width(), 4);
        // A BMP document keeps its information panel hidden.
        QVERIFY(two->Panel1->isHidden());
    }

    void openingAMissingFileGivesABlankDocumentOfThatName() {
        const QString name = dir.filePath(QStringLiteral("nothere.bmp"));
        // A name with no file behind it opens as a 300-wide blank document under that name, and no
        // error is shown.
        TMDIChild* d = form->OpenDocument(name, false);
        QCOMPARE(d->name(), name);
        QCOMPARE(d->ImageView1->image().width(), 300);
        QVERIFY(errors.isEmpty());
        // Save then creates it in the format of its extension.
        form->FileSaveItemClick();
        QVERIFY(QFileInfo::exists(name));
        QVERIFY(!d->Modified);
    }

    void undecodableFileStillGivesADocumentAndAListEntry() {
        const QString path = dir.filePath(QStringLiteral("broken.bmp"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("BMnot a bitmap");
        f.close();
        TMDIChild* d = form->OpenDocument(path, false);
        QCOMPARE(form->findListEntry(path), 0);
        // Broken content still gives a listed document, but with an empty picture and one error
        // naming the file.
        QVERIFY(d->ImageView1->image().empty());
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors[0].contains(path));
    }

    void filesThatGiveNoPictureOpenEmptyAndSayWhy() {
        struct Case {
            const char* name;
            QByteArray content;
        };
        const Case cases[] = {
            {"notes.xyz", "plain text"},                          // no reader for the extension
            {"README", "plain text"},                             // no extension at all
            {"cut.png", QByteArray("\x89PNG\r\n\x1a\n\0\0", 10)},  // damaged content
            {"scan.img", QByteArray(128, '\0') + "DICM"},          // the marker under another extension
        };
        for (const Case& c : cases) {
            errors.clear();
            const QString path = writeFile(QString::fromLatin1(c.name), c.content);
            QVERIFY(!path.isEmpty());
            // The reader's own reason, or the extension it has no reader for.
            QString reason;
            // Probes the reader directly to learn the reason the window should show: the exception
            // text if loading throws, or the extension (or the text for no extension) if loading
            // only returns false.
            try {
                vtl::TImageBuffer probe;
                if (!vtl::TImageIO().LoadFromFile(path.toStdString(), probe)) {
                    const QString ext = QFileInfo(path).suffix();
                    reason = ext.isEmpty() ? QStringLiteral("没有扩展名") : QStringLiteral(".") + ext;
                }
            } catch (const std::exception& e) {
                reason = QString::fromLocal8Bit(e.what());
            }
            QVERIFY2(!reason.isEmpty(), c.name);

            // Each case must open as an empty, unmodified, listed document with one error that
            // names both the path and the reason.
            TMDIChild* d = form->OpenDocument(path, false);
            QVERIFY2(d->ImageView1->image().empty(), c.name);
            QVERIFY2(form->findListEntry(path) >= 0, c.name);
            QVERIFY2(!d->Modified, c.name);
            QCOMPARE(errors.size(), 1);
            QVERIFY2(errors[0].contains(path), qPrintable(errors[0]));
            QVERIFY2(errors[0].contains(reason), qPrintable(errors[0] + QStringLiteral(" / ") + reason));
        }
    }

    void aviFilesOpenAsEmptyListedDocuments() {
        const QString path = dir.filePath(QStringLiteral("movie.AVI"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // RIFF header bytes typed by hand; the .AVI extension, in capitals, is what the test turns
        // on.
        f.write("RIFF\0\0\0\0AVI LIST");
        f.close();
        TMDIChild* d = form->OpenDocument(path, false);
        QVERIFY(d->ImageView1->image().empty());
        QCOMPARE(listEntries(), QStringList{path});
        // No reader for .avi: the user is told which file gave no picture.
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors[0].contains(path));
        QVERIFY(!d->Modified);
    }

    void unknownExtensionSavesNothingAndStaysModified() {
        // A new document under an extension no writer handles.
        TMDIChild* d = form->OpenDocument(QStringLiteral("picture.xyz"), true);
        d->Modified = true;
        // The save writes no file, so the document stays modified.
        form->FileSaveItemClick();
        QVERIFY(!QFileInfo::exists(QStringLiteral("picture.xyz")));
        QVERIFY(d->Modified);
    }

    void dicomSaveIsRefusedAndModifiedKept() {
        TMDIChild* d = form->OpenDocument(QStringLiteral("scan.DICOM"), true);
        d->Modified = true;
        QString shown, shownTitle;
        // The DICOM refusal is a real message box that bypasses the hooks. The zero timer fires
        // inside its loop, records the text and title, and accepts it.
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown = box->text();
                shownTitle = box->windowTitle();
                box->accept();
            }
        });
        form->FileSaveItemClick();
        QCOMPARE(shown, QStringLiteral("本版不支持DICOM的保存.请用其他格式保存."));
        QCOMPARE(shownTitle, QStringLiteral("vistranel 1.0"));
        QVERIFY(!QFileInfo::exists(QStringLiteral("scan.DICOM")));
        QVERIFY(d->Modified);
        // The bar is back at 0 even though nothing was written.
        QCOMPARE(form->ProgressBar1->value(), 0);
    }

    void dicomFilesOpenAsGreyPicturesWithTheirListing() {
        const QString path = writeDicom(QStringLiteral("Scan.DICOM"));
        QVERIFY(!path.isEmpty());

        // A DICOM file opens with no error, as a 3x2 picture with the information panel shown and
        // the element listing, pixel data tag included, in Memo1.
        TMDIChild* d = form->OpenDocument(path, false);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
        const vtl::TImageBuffer& img = d->ImageView1->image();
        QCOMPARE(img.width(), 3);
        QCOMPARE(img.height(), 2);
        QVERIFY(!d->Panel1->isHidden());
        QVERIFY(d->Memo1->toPlainText().contains(QStringLiteral("(7FE0,0010)")));
        QVERIFY(!d->Modified);
        // Same grey in all three channels.
        const std::uint8_t* row = img.scanline(0);
        // Pixel 1 holds bytes 3, 4 and 5, and a grey pixel has the same value in all three.
        QCOMPARE(row[3], row[4]);
        QCOMPARE(row[4], row[5]);
        // .dcm, .dic and extensionless files with the DICM marker take the same route.
        for (const char* name : {"scan.dcm", "scan.DIC"}) {
            // Copies under the other DICOM extensions must open the same way.
            QVERIFY(QFile::copy(path, dir.filePath(QString::fromLatin1(name))));
            TMDIChild* other = form->OpenDocument(dir.filePath(QString::fromLatin1(name)), false);
            QCOMPARE(other->ImageView1->image().width(), 3);
            QVERIFY(!other->Panel1->isHidden());
        }
    }

    void saveAsRenamesTheDocumentAndItsListEntry() {
        TMDIChild* d = form->OpenDocument(QStringLiteral("New1.jpg"), true);
        const QString target = dir.filePath(QStringLiteral("renamed.bmp"));
        // Stands in for the file dialog, returning the target whatever the current name; it is
        // reset to nullptr right after so later tests see the dialog again.
        form->saveAsNameProvider = [&](const QString& current) {
            (void)current;
            return target;
        };
        form->FileSaveAsItemClick();
        form->saveAsNameProvider = nullptr;
        // Save As renames both the document and its list entry and writes the file.
        QCOMPARE(d->name(), target);
        QCOMPARE(listEntries(), QStringList{target});
        QVERIFY(QFileInfo::exists(target));
    }

    void closeQuestionAnswersYesNoCancel() {
        TMDIChild* d = form->OpenDocument(dir.filePath(QStringLiteral("q.bmp")), true);
        d->Modified = true;
        // Cancel keeps the document open and its entry listed after the question is asked once.
        answer = QMessageBox::Cancel;
        d->close();
        QCoreApplication::processEvents();
        QCOMPARE(asked, QStringList{QStringLiteral("Save Changes to ") + d->name() + QStringLiteral("?")});
        QCOMPARE(form->documents().size(), 1);
        QCOMPARE(form->ListBox1->count(), 1);

        // Yes saves the picture to q.bmp, then the document closes and its entry goes.
        answer = QMessageBox::Yes;
        d->close();
        QCoreApplication::processEvents();
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("q.bmp"))));
        QCOMPARE(form->ListBox1->count(), 0);
    }

    void yesToASaveThatWritesNothingKeepsTheDocumentAndTheProgram() {
        ModalBoxes boxes;  // the DICOM refusal is a box of its own
        const QString dicomText = QStringLiteral("本版不支持DICOM的保存.请用其他格式保存.");
        // A writer-less extension and a DICOM name; neither save can write a file.
        const struct {
            const char* name;
            bool dicom;
        } cases[] = {{"picture.xyz", false}, {"scan.dicom", true}};
        answer = QMessageBox::Yes;
        for (const auto& c : cases) {
            const QString path = dir.filePath(QString::fromLatin1(c.name));
            TMDIChild* d = form->OpenDocument(path, true);
            d->Modified = true;
            errors.clear();
            boxes.texts.clear();
            boxes.titles.clear();

            // saveDocument returns false when nothing is written.
            QVERIFY(!form->saveDocument(d));
            if (c.dicom) {
                QCOMPARE(boxes.texts, QStringList{dicomText});
                QCOMPARE(boxes.titles, QStringList{QStringLiteral("vistranel 1.0")});
                QVERIFY(errors.isEmpty());
            } else {
                // The unknown extension gives one hook error that names the path and suggests Save
                // As, and no message box.
                QCOMPARE(errors.size(), 1);
                QVERIFY(errors[0].contains(path));
                QVERIFY(errors[0].contains(QStringLiteral("另存为")));
                QVERIFY(boxes.texts.isEmpty());
            }

            // Closing with Yes: the save writes nothing, so the document and its edits stay.
            d->close();
            QCoreApplication::processEvents();
            QVERIFY(form->documents().contains(d));
            QVERIFY(form->findListEntry(path) >= 0);
            QVERIFY(d->Modified);
            // And the program does not end.
            QVERIFY(!form->close());
            QVERIFY(form->isVisible());
            QVERIFY(form->documents().contains(d));
            QVERIFY(!QFileInfo::exists(path));
            closeAllDocuments(form);
        }

        // A save that writes says so, and Yes then closes.
        TMDIChild* d = form->OpenDocument(dir.filePath(QStringLiteral("written.png")), true);
        d->Modified = true;
        // A .png save writes the file, returns true and clears Modified.
        QVERIFY(form->saveDocument(d));
        QVERIFY(!d->Modified);
        answer = QMessageBox::No;
    }

    void aDocumentOnItsOwnRaisesSignalsAndCannotSave() {
        // No main window is reached through a global: a bare document only signals.
        TMDIChild lone;
        // A bare TMDIChild only emits signals: imageChanged carries whether undo is possible, and
        // progress forwards the view's value.
        QSignalSpy changed(&lone, &TMDIChild::imageChanged);
        QSignalSpy progress(&lone, &TMDIChild::progress);
        lone.ImageView1->image() = vtl::TImageBuffer(3, 3);
        lone.ImageView1->imageReplaced();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed[0][0].toBool(), false);  // nothing to undo
        QVERIFY(lone.Modified);
        emit lone.ImageView1->progress(37);
        QCOMPARE(progress.size(), 1);
        QCOMPARE(progress[0][0].toInt(), 37);
        // Without a save hook Yes cannot save, so the edits are kept.
        answer = QMessageBox::Yes;
        // Yes needs a save, and with no main window to save through, the close query returns false
        // and the edits stay. No discards them and allows the close.
        QVERIFY(!lone.FormCloseQuery());
        answer = QMessageBox::No;
        QVERIFY(lone.FormCloseQuery());
        QVERIFY(lone.Panel1->isHidden());
    }

    void documentWindowsAreMadeConnectedAndOptionallyListed() {
        // With the global cleared, the window can reach the main window only through signals and
        // its own pointer.
        MainForm = nullptr;  // everything below goes through signals and the window's own pointer
        // The second argument decides whether the window gets a list box entry. Either way the new
        // window becomes the active document.
        TMDIChild* listed = form->makeDocumentWindow(QStringLiteral("listed.bmp"), true);
        QCOMPARE(listed->name(), QStringLiteral("listed.bmp"));
        QCOMPARE(listEntries(), QStringList{QStringLiteral("listed.bmp")});
        QCOMPARE(form->activeDocument(), listed);
        QVERIFY(listed->isVisible());

        TMDIChild* unlisted = form->makeDocumentWindow(QStringLiteral("1.jpg"), false);
        QCOMPARE(listEntries(), QStringList{QStringLiteral("listed.bmp")});
        QCOMPARE(form->activeDocument(), unlisted);
        QVERIFY(unlisted->Panel1->isHidden());

        // Image changed, with its undo state: the Undo item follows.
        unlisted->ImageView1->image() = vtl::TImageBuffer(8, 8);
        unlisted->ImageView1->imageReplaced();
        QVERIFY(!form->Undo1->isEnabled());
        // Clear records an undo step on the active, unlisted document; the Undo item follows it
        // through the imageChanged signal.
        command(QStringLiteral("Clear1"));
        QVERIFY(unlisted->Modified);
        QVERIFY(form->Undo1->isEnabled());
        // Progress, as the document's work reports it.
        unlisted->ImageView1->document().progress(42);
        QCOMPARE(form->ProgressBar1->value(), 42);
        form->setProgress(0);
        // Activated: the list selects the document's entry.
        form->ListBox1->setCurrentRow(-1);
        form->mdiArea()->setActiveSubWindow(listed);
        QCOMPARE(form->ListBox1->currentRow(), 0);
        // Closing the unlisted one leaves the list alone; Yes saves through the main window.
        answer = QMessageBox::Yes;
        // Renamed to a .bmp path in the temporary folder, so Yes saves a file the test can find.
        unlisted->setName(dir.filePath(QStringLiteral("1.bmp")));
        unlisted->close();
        QCoreApplication::processEvents();
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("1.bmp"))));
        QCOMPARE(listEntries(), QStringList{QStringLiteral("listed.bmp")});
        answer = QMessageBox::No;
        MainForm = form;
    }

    void exitStopsAtTheFirstCancel() {
        TMDIChild* a = form->OpenDocument(QStringLiteral("a.bmp"), true);
        TMDIChild* b = form->OpenDocument(QStringLiteral("b.bmp"), true);
        TMDIChild* c = form->OpenDocument(QStringLiteral("c.bmp"), true);
        a->Modified = b->Modified = c->Modified = true;
        int calls = 0;
        // The first question is answered No and the second Cancel.
        app::questionHook() = [&](QWidget*, const QString&) {
            ++calls;
            return calls == 1 ? QMessageBox::No : QMessageBox::Cancel;
        };
        // Cancel stops the exit, so only two of the three modified documents are asked about and
        // all three stay open.
        QVERIFY(!form->close());
        QCOMPARE(calls, 2);  // c was never asked
        QCOMPARE(form->documents().size(), 3);
        QVERIFY(form->isVisible());
        QVERIFY(c->Modified);
        // Puts back the hook that initTestCase installed, because cleanup does not reset it.
        app::questionHook() = [this](QWidget*, const QString& text) {
            asked << text;
            return answer;
        };
    }

    void documentWindowIsClampedToTheMainWindow() {
        const QString path = writeBmp(QStringLiteral("big.bmp"), 2000, 1500);
        TMDIChild* d = form->OpenDocument(path, false);
        // The height a large picture's window takes follows from the main window's height less its
        // bars and panels.
        const int h = form->height() - form->menuBar()->height() - form->SpeedPanel->height() -
                      form->StatusBar->height() - form->Panel1->height() - 15;
        QVERIFY(d->width() <= form->mdiArea()->viewport()->width());
        QCOMPARE(d->height(), h);

        const QString small = writeBmp(QStringLiteral("small.bmp"), 40, 30);
        TMDIChild* s = form->OpenDocument(small, false);
        // A small picture's window fits the view's ideal size plus a fixed extra width.
        QCOMPARE(s->clientSize(), QSize(s->ImageView1->idealWidth() + 107, s->ImageView1->idealHeight()));
    }

    void openingAndSavingMoveTheProgressBar() {
        // Both run on the interface thread: the bar must follow the rows and end empty.
        const QString path = writeBmp(QStringLiteral("progress.bmp"), 2000, 1500);
        QList<int> values;
        // Records every value the bar takes while a 2000x1500 picture opens and then saves.
        auto seen = connect(form->ProgressBar1, &QProgressBar::valueChanged, [&](int v) { values << v; });
        TMDIChild* d = form->OpenDocument(path, false);
        QVERIFY(d);
        const int opened = static_cast<int>(values.size());
        // Opening must move the bar more than ten times and reach at least 90 before it returns to
        // 0.
        QVERIFY2(opened > 10 && *std::max_element(values.begin(), values.end()) >= 90, "opening did not move the bar");
        QCOMPARE(form->ProgressBar1->value(), 0);
        form->FileSaveItemClick();
        // Saving must add more than ten changes of its own.
        QVERIFY2(values.size() > opened + 10, "saving did not move the bar");
        QCOMPARE(form->ProgressBar1->value(), 0);
        disconnect(seen);
    }

    void openingWhileMaximizedLeavesTheNewDocumentMaximized() {
        TMDIChild* a = form->OpenDocument(QStringLiteral("a.bmp"), true);
        // A maximized active document makes the next document open maximized too.
        a->showMaximized();
        const QString path = writeBmp(QStringLiteral("m.bmp"), 50, 40);
        TMDIChild* b = form->OpenDocument(path, false);
        QVERIFY(b->isMaximized());
        QCOMPARE(b->ImageView1->image().width(), 50);
    }

    void commandsStartDisabledWhenTheWindowIsFirstShown() {
        // Shown but not yet activated, as on a display without a window manager.
        TMainForm fresh;
        fresh.resize(800, 600);
        fresh.show();
        for (QObject* o : fresh.documentControls()) QVERIFY2(!enabled(o), qPrintable(o->objectName()));
        for (QMenu* m : {fresh.Image1, fresh.Tools1})
            for (QAction* a : m->actions())
                if (!a->isSeparator()) QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
        QVERIFY(!fresh.Crop1->isEnabled());
        QVERIFY(!fresh.FileCloseItem->isEnabled());
        QVERIFY(fresh.FileNewItem->isEnabled());
        // Making this second window does not take over the MainForm global.
        QCOMPARE(MainForm, form);
    }

    void theEnablingRuleFollowsDocumentsNotTheFocus() {
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        TMDIChild* a = form->OpenDocument(QStringLiteral("a.bmp"), true);
        TMDIChild* b = form->OpenDocument(QStringLiteral("b.bmp"), true);
        // 2500% is above the slider's top of 20000 (2000%).
        b->ImageView1->setZoom(2500);  // as the zoom tool does, beyond the slider
        // Moving focus between the main window's controls must not run the enabling rule, or the
        // zoom would be clamped here.
        for (QWidget* w : QList<QWidget*>{form->ListBox1, form->ShellTreeView1, form->ComboBox1}) {
            w->setFocus();
            QCoreApplication::processEvents();
            QVERIFY2(w->hasFocus(), qPrintable(w->objectName()));
            QCOMPARE(b->ImageView1->zoom(), 2500.0);
        }
        // Changing the active document runs it: the slider takes the zoom to its maximum.
        form->mdiArea()->setActiveSubWindow(a);
        form->mdiArea()->setActiveSubWindow(b);
        // Changing the active document runs the rule: the slider clamps to 20000, and 20000/10
        // gives 2000%.
        QCOMPARE(b->ImageView1->zoom(), 2000.0);
        // Closing the last documents runs it too.
        a->close();
        b->close();
        QCoreApplication::processEvents();
        // Deletes the closed windows now, so documents() is empty before the controls are checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        QVERIFY(form->documents().isEmpty());
        for (QObject* o : form->documentControls()) QVERIFY2(!enabled(o), qPrintable(o->objectName()));
    }

    void onlyDicomDocumentsShowTheInformationPanel() {
        const QString bmp = writeBmp(QStringLiteral("panel.bmp"), 5, 4);
        const QString dicom = writeDicom(QStringLiteral("panel.dicom"));
        QVERIFY(QFile::copy(dicom, dir.filePath(QStringLiteral("panel.dcm"))));
        TMDIChild* fresh = form->OpenDocument(QStringLiteral("New1.jpg"), true);
        // A missing file opens as a blank document.
        TMDIChild* missing = form->OpenDocument(dir.filePath(QStringLiteral("gone.bmp")), false);
        TMDIChild* dcm = form->OpenDocument(dir.filePath(QStringLiteral("panel.dcm")), false);
        TMDIChild* dicomDoc = form->OpenDocument(dicom, false);
        TMDIChild* picture = form->OpenDocument(bmp, false);
        // Cropping the BMP picture makes a new document, which becomes the active one.
        command(QStringLiteral("Crop1"));
        TMDIChild* cropped = form->activeDocument();
        QVERIFY(cropped != picture);
        const struct {
            TMDIChild* doc;
            bool shown;
        } cases[] = {{fresh, false},   {missing, false}, {dcm, true},
                     {picture, false}, {cropped, false}, {dicomDoc, true}};
        for (const auto& c : cases) {
            // Only the documents opened from .dcm and .dicom files show the panel.
            QCOMPARE(c.doc->Panel1->isVisibleTo(c.doc), c.shown);
            // The picture takes the room a hidden panel leaves.
            if (!c.shown) QCOMPARE(c.doc->ImageView1->width(), c.doc->clientSize().width());
        }
        // The missing file may have left texts, so they are cleared; cleanup does not check them.
        errors.clear();  // whatever the documents above said
    }

    void activatingADocumentReappliesItsZoomThroughTheSlider() {
        TMDIChild* a = form->OpenDocument(QStringLiteral("a.bmp"), true);
        TMDIChild* b = form->OpenDocument(QStringLiteral("b.bmp"), true);
        // 100/3 percent gives slider value 333 after the rule runs, and 333/10 puts the zoom back
        // at 33.3.
        a->ImageView1->setZoom(100.0 / 3.0);
        b->ImageView1->setZoom(2500);
        form->mdiArea()->setActiveSubWindow(a);
        form->UpdateMenuItems();
        QCOMPARE(form->TrackBar1->value(), 333);
        QCOMPARE(a->ImageView1->zoom(), 33.3);
        form->mdiArea()->setActiveSubWindow(b);
        form->UpdateMenuItems();
        // 2500 clamps to the slider's top of 20000, which gives 2000% and the box text "2000".
        QCOMPARE(form->TrackBar1->value(), 20000);
        QCOMPARE(b->ImageView1->zoom(), 2000.0);
        QCOMPARE(form->ComboBox1->currentText(), QStringLiteral("2000"));
    }

    void tileStacksFullWidthWindowsInAColumn() {
        for (int i = 0; i < 3; ++i) form->FileNewItemClick();
        const QList<TMDIChild*> docs = form->documents();
        // Tiling brings each document back to its normal state.
        docs[0]->showMaximized();  // tiling brings every document back to its normal state
        TMDIChild* front = form->activeDocument();
        form->WindowTileItemClick();
        QList<TMDIChild*> column = docs;
        // Sorted top to bottom: the active document must head the column.
        std::sort(column.begin(), column.end(), [](TMDIChild* a, TMDIChild* b) { return a->y() < b->y(); });
        const QRect area = form->mdiArea()->viewport()->rect();
        QCOMPARE(column.first(), front);
        int top = area.top();
        for (TMDIChild* d : column) {
            QVERIFY(!d->isMaximized());
            QCOMPARE(d->x(), area.left());
            QCOMPARE(d->width(), area.width());
            QCOMPARE(d->y(), top);  // each starts where the one above ends
            // Three windows share the height, so each is at least a third of it, with one pixel
            // allowed for rounding.
            QVERIFY(d->height() >= area.height() / 3 - 1);
            top = d->geometry().bottom() + 1;
        }
        QCOMPARE(top, area.bottom() + 1);  // together they fill the client area's height

        // Minimized documents keep their icons; the others share the height.
        docs[1]->showMinimized();
        const QRect icon = docs[1]->geometry();
        form->WindowTileItemClick();
        QCOMPARE(docs[1]->geometry(), icon);
        QVERIFY(docs[1]->isMinimized());
        QCOMPARE(docs[0]->width(), area.width());
        QCOMPARE(docs[0]->height() + docs[2]->height(), area.height());
    }

    void windowCommandsArrangeTheDocuments() {
        for (int i = 0; i < 3; ++i) form->FileNewItemClick();
        // Minimize All makes every document an icon, and Arrange keeps each icon inside the client
        // area.
        form->WindowMinimizeItemClick();
        for (TMDIChild* d : form->documents()) QVERIFY(d->isMinimized());
        form->WindowArrangeItemClick();
        for (TMDIChild* d : form->documents()) QVERIFY(d->y() + d->height() <= form->mdiArea()->viewport()->height());
        for (TMDIChild* d : form->documents()) d->showNormal();
        form->WindowTileItemClick();
        const QList<TMDIChild*> docs = form->documents();
        // Tiled windows do not overlap, while cascaded ones do.
        QVERIFY(!docs[0]->geometry().intersects(docs[1]->geometry()));
        form->WindowCascadeItemClick();
        QVERIFY(docs[0]->geometry().intersects(docs[1]->geometry()));
    }

    void hintsGoToTheStatusBar() {
        // A status tip event sent to the main window shows its text in the status bar.
        QStatusTipEvent tip(QStringLiteral("Create a new file"));
        QCoreApplication::sendEvent(form, &tip);
        QCOMPARE(form->StatusBar->currentMessage(), QStringLiteral("Create a new file"));
    }

    void helpOpensTheProductTopicIndexAndContents() {
        // The first help button opens the help window on the product page. The second and third
        // switch its tabs, to 1 and then 0.
        form->BarButton1Click();
        THelpWindow* h = form->helpWindow();
        QVERIFY(h->isVisible());
        QVERIFY(h->page()->source().toString().endsWith(QStringLiteral("vistranel.html")));
        QVERIFY(h->page()->toPlainText().contains(QStringLiteral("Vistranel")));
        form->BarButton2Click();
        QCOMPARE(h->tabs()->currentIndex(), 1);
        form->BarButton3Click();
        QCOMPARE(h->tabs()->currentIndex(), 0);
        h->close();
    }

    void fileMenuStripShowsThePictureOnlyWhenTallEnough() {
        QImage bars = artwork::fileMenuBars();
        // A black picture with one white pixel at (15,100), so the test can find exactly where the
        // strip draws it.
        bars.fill(Qt::black);
        bars.setPixel(15, 100, qRgb(255, 255, 255));
        auto paint = [&](int height) {
            // Filled red before painting, so a red component of 0 shows that the strip painted
            // over that pixel.
            QImage img(22, height, QImage::Format_RGB32);
            img.fill(Qt::red);
            QPainter p(&img);
            File1PaintBar(p, QRect(0, 0, 22, height), bars);
            return img;
        };
        const QImage tall = paint(300);
        // Gradient: black at the top, pure blue at the bottom.
        QCOMPARE(tall.pixel(0, 0), qRgb(0, 0, 0));
        QCOMPARE(tall.pixel(0, 299), qRgb(0, 0, 255));
        // The picture sits bottom-aligned (top = 100), centred (left = (0 + 22 - 30) div 2 = -4).
        QCOMPARE(tall.pixel(15 - 4, 100 + 100), qRgb(255, 255, 255));
        // Black pixels of the picture show the gradient.
        QCOMPARE(qRed(tall.pixel(12, 250)), 0);
        const QImage shortStrip = paint(200);
        // At 200 rows the picture is not drawn. Column 11, where the white pixel would fall, shows
        // only the gradient, with red 0 in every row.
        for (int y = 0; y < 200; ++y) QCOMPARE(qRed(shortStrip.pixel(11, y)), 0);
    }
};

QTEST_MAIN(MainFormTest)
#include "MainFormTest.moc"
