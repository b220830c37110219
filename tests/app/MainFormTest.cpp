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
#include <QMessageBox>
#include <QTimer>
#include <QtEndian>
#include <QtTest>

#include "AppTestSupport.h"

#include "app/AppGlobals.h"
#include "app/Artwork.h"
#include "app/ChildWin.h"
#include "app/FileMenuStrip.h"
#include "app/HelpWindow.h"
#include "imagefiles/ImageIO.h"
#include "view/ImageView.h"
#include "app/MainForm.h"

class MainFormTest : public QObject {
    Q_OBJECT

private:
    TMainForm* form = nullptr;
    QTemporaryDir dir;
    QStringList asked;
    QMessageBox::StandardButton answer = QMessageBox::No;
    QStringList errors;

    QStringList listEntries() const {
        QStringList out;
        for (int i = 0; i < form->ListBox1->count(); ++i) out << form->ListBox1->item(i)->text();
        return out;
    }

    bool enabled(QObject* o) const {
        if (auto* a = qobject_cast<QAction*>(o)) return a->isEnabled();
        return qobject_cast<QWidget*>(o)->isEnabled();
    }

    // Writes a small BMP by hand: 2 x 2, 24-bit.
    QString writeBmp(const QString& name, int w, int h) {
        vtl::TImageBuffer img(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w * 3; ++x) img.scanline(y)[x] = static_cast<std::uint8_t>(x * 7 + y);
        const QString path = dir.filePath(name);
        vtl::TImageIO io;
        if (!io.SaveToFile(path.toStdString(), img)) return {};
        return path;
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        QDir::setCurrent(dir.path());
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
    }

    void cleanupTestCase() {
        delete form;
        MainForm = nullptr;
    }

    void commandTableHasTheCaptionsHintsAndShortcuts() {
        struct Row { const char* name; const char* caption; const char* hint; const char* shortcut; };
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
        QCOMPARE(form->TrackBar1->maximum(), 20000);
        QCOMPARE(form->ComboBox1->count(), 10);
    }

    void enablingRuleFollowsTheNumberOfDocuments() {
        form->UpdateMenuItems();
        for (QObject* o : form->documentControls()) QVERIFY2(!enabled(o), qPrintable(o->objectName()));
        // Always enabled.
        for (QObject* o : QList<QObject*>{form->FileNewItem, form->FileOpenItem, form->Printersetup1, form->FileExitItem,
                                          form->SpeedButton1, form->OpenBtn, form->SpeedButton8, form->SpeedButton9,
                                          form->SpeedButton10, form->SpeedButton11})
            QVERIFY2(enabled(o), qPrintable(o->objectName()));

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
        b->ImageView1->proc().ResizeCanvas(10, 10);
        QVERIFY(form->Undo1->isEnabled());
        QVERIFY(b->Modified);
        form->mdiArea()->setActiveSubWindow(a);
        form->UpdateMenuItems();
        QVERIFY(!form->Undo1->isEnabled());
        QVERIFY(form->SpeedButton3->isEnabled());  // the tool button stays enabled
        form->mdiArea()->setActiveSubWindow(b);
        form->UpdateMenuItems();
        QVERIFY(form->Undo1->isEnabled());
        form->Undo1Click();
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
        QCOMPARE(int(img.scanline(150)[450]), 255);  // white
        QVERIFY(!first->Modified);
        QVERIFY(!first->ImageView1->proc().CanUndo());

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
        QCOMPARE(form->findListEntry(path.toUpper()), 0);
        form->mdiArea()->setActiveSubWindow(one);
        form->mdiArea()->setActiveSubWindow(two);
        QCOMPARE(form->ListBox1->currentRow(), 0);
        QCOMPARE(two->ImageView1->image().width(), 4);
        QVERIFY(two->Panel1->isHidden());
    }

    void openingAMissingFileGivesABlankDocumentOfThatName() {
        const QString name = dir.filePath(QStringLiteral("nothere.bmp"));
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
        QVERIFY(d->ImageView1->image().empty());
        QCOMPARE(errors.size(), 1);
    }

    void aviFilesOpenAsEmptyListedDocuments() {
        const QString path = dir.filePath(QStringLiteral("movie.AVI"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("RIFF\0\0\0\0AVI LIST");
        f.close();
        TMDIChild* d = form->OpenDocument(path, false);
        QVERIFY(d->ImageView1->image().empty());
        QCOMPARE(listEntries(), QStringList{path});
        QVERIFY(errors.isEmpty());
        QVERIFY(!d->Modified);
    }

    void unknownExtensionSavesNothingAndStaysModified() {
        TMDIChild* d = form->OpenDocument(QStringLiteral("picture.xyz"), true);
        d->Modified = true;
        form->FileSaveItemClick();
        QVERIFY(!QFileInfo::exists(QStringLiteral("picture.xyz")));
        QVERIFY(d->Modified);
    }

    void dicomSaveIsRefusedAndModifiedKept() {
        TMDIChild* d = form->OpenDocument(QStringLiteral("scan.DICOM"), true);
        d->Modified = true;
        QString shown;
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown = box->text();
                box->accept();
            }
        });
        form->FileSaveItemClick();
        QCOMPARE(shown, QStringLiteral("本版不支持DICOM的保存.请用其他格式保存."));
        QVERIFY(!QFileInfo::exists(QStringLiteral("scan.DICOM")));
        QVERIFY(d->Modified);
        QCOMPARE(form->ProgressBar1->value(), 0);
    }

    void dicomFilesOpenAsGreyPicturesWithTheirListing() {
        // Preamble, "DICM", then implicit little-endian elements: rows 2, columns 3, 8 bits, pixels.
        QByteArray f(128, '\0');
        f += "DICM";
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
        element(0x0028, 0x0010, u16(2));
        element(0x0028, 0x0011, u16(3));
        element(0x0028, 0x0100, u16(8));
        element(0x7FE0, 0x0010, QByteArray("\x00\x40\x80\xC0\xE0\xFF", 6));
        const QString path = dir.filePath(QStringLiteral("Scan.DICOM"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(f);
        out.close();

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
        QCOMPARE(row[3], row[4]);
        QCOMPARE(row[4], row[5]);
        // A .dcm name goes through the ordinary readers instead.
        QVERIFY(QFile::copy(path, dir.filePath(QStringLiteral("scan.dcm"))));
        TMDIChild* other = form->OpenDocument(dir.filePath(QStringLiteral("scan.dcm")), false);
        QVERIFY(other->ImageView1->image().empty());
        QVERIFY(other->Panel1->isHidden());
    }

    void saveAsRenamesTheDocumentAndItsListEntry() {
        TMDIChild* d = form->OpenDocument(QStringLiteral("New1.jpg"), true);
        const QString target = dir.filePath(QStringLiteral("renamed.bmp"));
        form->saveAsNameProvider = [&](const QString& current) {
            (void)current;
            return target;
        };
        form->FileSaveAsItemClick();
        form->saveAsNameProvider = nullptr;
        QCOMPARE(d->name(), target);
        QCOMPARE(listEntries(), QStringList{target});
        QVERIFY(QFileInfo::exists(target));
    }

    void closeQuestionAnswersYesNoCancel() {
        TMDIChild* d = form->OpenDocument(dir.filePath(QStringLiteral("q.bmp")), true);
        d->Modified = true;
        answer = QMessageBox::Cancel;
        d->close();
        QCoreApplication::processEvents();
        QCOMPARE(asked, QStringList{QStringLiteral("Save Changes to ") + d->name() + QStringLiteral("?")});
        QCOMPARE(form->documents().size(), 1);
        QCOMPARE(form->ListBox1->count(), 1);

        answer = QMessageBox::Yes;
        d->close();
        QCoreApplication::processEvents();
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("q.bmp"))));
        QCOMPARE(form->ListBox1->count(), 0);
    }

    void exitStopsAtTheFirstCancel() {
        TMDIChild* a = form->OpenDocument(QStringLiteral("a.bmp"), true);
        TMDIChild* b = form->OpenDocument(QStringLiteral("b.bmp"), true);
        TMDIChild* c = form->OpenDocument(QStringLiteral("c.bmp"), true);
        a->Modified = b->Modified = c->Modified = true;
        int calls = 0;
        app::questionHook() = [&](QWidget*, const QString&) {
            ++calls;
            return calls == 1 ? QMessageBox::No : QMessageBox::Cancel;
        };
        QVERIFY(!form->close());
        QCOMPARE(calls, 2);  // c was never asked
        QCOMPARE(form->documents().size(), 3);
        QVERIFY(form->isVisible());
        QVERIFY(c->Modified);
        app::questionHook() = [this](QWidget*, const QString& text) {
            asked << text;
            return answer;
        };
    }

    void documentWindowIsClampedToTheMainWindow() {
        const QString path = writeBmp(QStringLiteral("big.bmp"), 2000, 1500);
        TMDIChild* d = form->OpenDocument(path, false);
        const int h = form->height() - form->menuBar()->height() - form->SpeedPanel->height() -
                      form->StatusBar->height() - form->Panel1->height() - 15;
        QVERIFY(d->width() <= form->mdiArea()->viewport()->width());
        QCOMPARE(d->height(), h);

        const QString small = writeBmp(QStringLiteral("small.bmp"), 40, 30);
        TMDIChild* s = form->OpenDocument(small, false);
        QCOMPARE(s->clientSize(), QSize(s->ImageView1->idealWidth() + 107, s->ImageView1->idealHeight()));
    }

    void openingWhileMaximizedLeavesTheNewDocumentMaximized() {
        TMDIChild* a = form->OpenDocument(QStringLiteral("a.bmp"), true);
        a->showMaximized();
        const QString path = writeBmp(QStringLiteral("m.bmp"), 50, 40);
        TMDIChild* b = form->OpenDocument(path, false);
        QVERIFY(b->isMaximized());
        QCOMPARE(b->ImageView1->image().width(), 50);
    }

    void activatingADocumentReappliesItsZoomThroughTheSlider() {
        TMDIChild* a = form->OpenDocument(QStringLiteral("a.bmp"), true);
        TMDIChild* b = form->OpenDocument(QStringLiteral("b.bmp"), true);
        a->ImageView1->setZoom(100.0 / 3.0);
        b->ImageView1->setZoom(2500);
        form->mdiArea()->setActiveSubWindow(a);
        form->UpdateMenuItems();
        QCOMPARE(form->TrackBar1->value(), 333);
        QCOMPARE(a->ImageView1->zoom(), 33.3);
        form->mdiArea()->setActiveSubWindow(b);
        form->UpdateMenuItems();
        QCOMPARE(form->TrackBar1->value(), 20000);
        QCOMPARE(b->ImageView1->zoom(), 2000.0);
        QCOMPARE(form->ComboBox1->currentText(), QStringLiteral("2000"));
    }

    void windowCommandsArrangeTheDocuments() {
        for (int i = 0; i < 3; ++i) form->FileNewItemClick();
        form->WindowMinimizeItemClick();
        for (TMDIChild* d : form->documents()) QVERIFY(d->isMinimized());
        form->WindowArrangeItemClick();
        for (TMDIChild* d : form->documents()) QVERIFY(d->y() + d->height() <= form->mdiArea()->viewport()->height());
        for (TMDIChild* d : form->documents()) d->showNormal();
        form->WindowTileItemClick();
        const QList<TMDIChild*> docs = form->documents();
        QVERIFY(!docs[0]->geometry().intersects(docs[1]->geometry()));
        form->WindowCascadeItemClick();
        QVERIFY(docs[0]->geometry().intersects(docs[1]->geometry()));
    }

    void hintsGoToTheStatusBar() {
        QStatusTipEvent tip(QStringLiteral("Create a new file"));
        QCoreApplication::sendEvent(form, &tip);
        QCOMPARE(form->StatusBar->currentMessage(), QStringLiteral("Create a new file"));
    }

    void helpOpensTheProductTopicIndexAndContents() {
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
        bars.fill(Qt::black);
        bars.setPixel(15, 100, qRgb(255, 255, 255));
        auto paint = [&](int height) {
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
        for (int y = 0; y < 200; ++y) QCOMPARE(qRed(shortStrip.pixel(11, y)), 0);
    }
};

QTEST_MAIN(MainFormTest)
#include "MainFormTest.moc"
