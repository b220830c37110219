/*
 * Tests the folder browser of the main window: a tree of folders from the root, and a thumbnail
 * view filled with the picture files of the chosen folder. Each test writes its own subfolder in a
 * temporary folder and selects it through browse() as a click would. It then checks the view's
 * entries, which load in the background. Other tests open entries by double click, keyboard or
 * list click. Errors and messages from the hooks both go into errors, and cleanup closes every
 * document and empties that list.
 */
#include <QDir>
#include <QFileSystemModel>
#include <QFrame>
#include <QListWidget>
#include <QMdiArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

#include "AppTestSupport.h"

#include "imagefiles/ImageIO.h"
#include "ui/ThumbnailView.h"
#include "view/ImageView.h"

using namespace vtl;

class BrowserTest : public QObject {
    Q_OBJECT

private:
    TMainForm* form = nullptr;
    QTemporaryDir dir;
    // Collects both error and plain message texts, so a test that checks it is empty also proves
    // no message box would have shown.
    QStringList errors;

    TThumbnailView* view() const { return form->ThumbnailView1; }

    // mkpath also creates any missing parents. Its result is not checked here, but browse() fails
    // if the folder is absent.
    QString makeFolder(const QString& name) {
        QDir(dir.path()).mkpath(name);
        return dir.filePath(name);
    }

    // Each row holds w*3 bytes set to x+y truncated to eight bits, so the picture is 24-bit with
    // varied content. The save must succeed, or the calling test fails.
    void writePicture(const QString& path, int w, int h) {
        vtl::TImageBuffer img(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w * 3; ++x) img.scanline(y)[x] = static_cast<std::uint8_t>(x + y);
        QVERIFY(vtl::TImageIO().SaveToFile(QFile::encodeName(path).toStdString(), img));
    }

    // The file is closed when f goes out of scope, so the text is on disk when the function
    // returns.
    void writeText(const QString& path, const QByteArray& text) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    // Selects a folder in the tree, as a click on it would.
    void browse(const QString& folder) {
        auto* model = qobject_cast<QFileSystemModel*>(form->ShellTreeView1->model());
        QVERIFY(model);
        // The index is only valid if the model already knows the path, which is checked before
        // selecting it.
        const QModelIndex i = model->index(folder);
        QVERIFY(i.isValid());
        form->ShellTreeView1->setCurrentIndex(i);
        QCOMPARE(model->filePath(form->ShellTreeView1->currentIndex()), folder);
    }

    // Takes a pointer to a QString field of Entry and returns that field for each entry in view
    // order. For example, &Entry::topText gives "0", "1" for two entries.
    QStringList column(QString TThumbnailView::Entry::*field) const {
        QStringList out;
        for (int i = 0; i < view()->count(); ++i) out << view()->entry(i).*field;
        return out;
    }

    // Also true for an empty view, where both counts are 0.
    bool allLoaded() const { return view()->loadedCount() == view()->count(); }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        app::errorHook() = [this](QWidget*, const QString& text) { errors << text; };
        app::messageHook() = [this](QWidget*, const QString& text) { errors << text; };
        form = showMainForm();
    }

    void cleanup() {
        closeAllDocuments(form);
        errors.clear();
    }

    void cleanupTestCase() {
        delete form;
        MainForm = nullptr;
    }

    // The tree starts at "/", lists folders but not files, and does not watch for changes. The
    // picture panel stays hidden until a folder is chosen.
    void folderTreeShowsFoldersFromTheRoot() {
        auto* model = qobject_cast<QFileSystemModel*>(form->ShellTreeView1->model());
        QVERIFY(model);
        QCOMPARE(model->filePath(form->ShellTreeView1->rootIndex()), QStringLiteral("/"));
        QVERIFY(model->filter() & QDir::Dirs);
        QVERIFY(!(model->filter() & QDir::Files));
        QVERIFY(model->testOption(QFileSystemModel::DontWatchForChanges));
        QCOMPARE(form->ShellTreeView1->indentation(), 19);
        // Nothing of the home folder was loaded behind the user's back at start.
        QVERIFY(!form->Panel3->isVisible());
    }

    // Of the four files, only a.JPG and b.gif are listed. An upper-case extension is accepted,
    // while the text file and the dot-file are left out. Top texts number entries from 0, and
    // bottom texts are sorted first because the order of names is not asserted.
    void folderFillsTheViewWithItsPicturesOnly() {
        const QString f = makeFolder(QStringLiteral("mixed"));
        writePicture(f + QStringLiteral("/a.JPG"), 300, 200);
        writePicture(f + QStringLiteral("/b.gif"), 40, 30);
        writeText(f + QStringLiteral("/notes.txt"), "not a picture");
        writePicture(f + QStringLiteral("/.hidden.bmp"), 4, 4);
        browse(f);
        QVERIFY(form->Panel3->isVisible());
        QCOMPARE(view()->count(), 2);
        QCOMPARE(column(&TThumbnailView::Entry::topText), (QStringList{QStringLiteral("0"), QStringLiteral("1")}));
        QStringList names = column(&TThumbnailView::Entry::bottomText);
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral("a.JPG"), QStringLiteral("b.gif")}));
        for (int i = 0; i < 2; ++i) {
            const TThumbnailView::Entry& e = view()->entry(i);
            QCOMPARE(e.fileName, f + QLatin1Char('/') + e.bottomText);
            QCOMPARE(e.bottomTextBackground, QColor(208, 239, 239));
        }
        // No override cursor remains after browsing, so any busy cursor was restored.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        // The pictures arrive in the background; drawing sets the info text.
        QTRY_VERIFY(allLoaded());
        // The info text is set while drawing, so an immediate repaint is forced before reading it.
        view()->viewport()->repaint();
        QStringList info = column(&TThumbnailView::Entry::infoText);
        info.sort();
        QCOMPARE(info, (QStringList{QStringLiteral("300x200x24bit"), QStringLiteral("40x30x24bit")}));
        for (int i = 0; i < 2; ++i) QVERIFY(!view()->entry(i).thumbnail.isNull());
    }

    // Folder b is selected before folder a's loads can finish. The view must hold only b's three
    // entries, renumbered from 0.
    void anotherFolderReplacesAndRenumbers() {
        const QString a = makeFolder(QStringLiteral("first"));
        const QString b = makeFolder(QStringLiteral("second"));
        for (int i = 0; i < 4; ++i) writePicture(a + QStringLiteral("/a%1.bmp").arg(i), 64, 48);
        for (int i = 0; i < 3; ++i) writePicture(b + QStringLiteral("/b%1.png").arg(i), 32, 24);
        browse(a);
        QCOMPARE(view()->count(), 4);
        // Left at once, while its pictures load: none of them may land in the new folder's cells.
        browse(b);
        QCOMPARE(view()->count(), 3);
        QCOMPARE(column(&TThumbnailView::Entry::topText),
                 (QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}));
        for (const QString& n : column(&TThumbnailView::Entry::bottomText)) QVERIFY(n.startsWith(QLatin1Char('b')));
        QTRY_VERIFY(allLoaded());
        // Waiting for the loader to go idle and then processing events delivers any result still
        // queued from folder a. The 32-pixel widths and 32×24 thumbnails prove that no 64×48
        // picture from a overwrote a cell.
        view()->loader().waitIdle();
        QCoreApplication::processEvents();
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(view()->entry(i).width, 32);
            QCOMPARE(view()->entry(i).thumbnail.size(), QSize(32, 24));
        }
    }

    void onlyCellsOnScreenOrNextLoad() {
        const QString f = makeFolder(QStringLiteral("many"));
        writePicture(f + QStringLiteral("/p000.bmp"), 8, 8);
        // Copies make names p001 to p299, padded to three digits with '0'. Together with p000
        // there are 300 identical 8×8 pictures.
        for (int i = 1; i < 300; ++i)
            QVERIFY(QFile::copy(f + QStringLiteral("/p000.bmp"), f + QStringLiteral("/p%1.bmp").arg(i, 3, 10, QLatin1Char('0'))));
        browse(f);
        QCOMPARE(view()->count(), 300);
        QTRY_VERIFY(view()->loadedCount() > 0);
        view()->loader().waitIdle();
        QCoreApplication::processEvents();
        const int first = view()->loadedCount();
        // Once loading settles, fewer than 300 entries have loaded, so cells off screen wait.
        QVERIFY2(first < 300, qPrintable(QString::number(first)));
        // Scrolling to the end loads the last cells.
        view()->verticalScrollBar()->setValue(view()->verticalScrollBar()->maximum());
        view()->viewport()->repaint();
        QTRY_VERIFY(view()->entry(299).loaded);
    }

    void doubleClickOpensTheEntryAndEmptySpaceNothing() {
        const QString f = makeFolder(QStringLiteral("open"));
        writePicture(f + QStringLiteral("/only.bmp"), 20, 10);
        browse(f);
        QCOMPARE(view()->count(), 1);
        // A point five pixels inside the bottom-right corner of the viewport lies outside the
        // single cell. imageAt returns -1 there.
        const QPoint empty(view()->viewport()->width() - 5, view()->viewport()->height() - 5);
        QCOMPARE(view()->imageAt(empty), -1);
        QTest::mouseDClick(view()->viewport(), Qt::LeftButton, {}, empty);
        // A double click on empty space leaves Tag at -1, opens no document and keeps the panel
        // shown.
        QCOMPARE(view()->Tag, -1);
        QCOMPARE(form->documents().size(), 0);
        QVERIFY(form->Panel3->isVisible());

        // A double click on cell 0 selects it, names its file in the accessible description, hides
        // the panel and opens the file under its full path.
        QTest::mouseDClick(view()->viewport(), Qt::LeftButton, {}, view()->cellRect(0).center());
        QCOMPARE(view()->Tag, 0);
        QCOMPARE(view()->selectedIndex(), 0);
        QVERIFY(view()->accessibleDescription().contains(QStringLiteral("only.bmp")));
        QVERIFY(!form->Panel3->isVisible());
        QCOMPARE(form->documents().size(), 1);
        QCOMPARE(form->activeDocument()->name(), f + QStringLiteral("/only.bmp"));
        QCOMPARE(form->activeDocument()->ImageView1->image().width(), 20);
        // The same picture again: a second document.
        form->SpeedButton11->click();
        QTest::mouseDClick(view()->viewport(), Qt::LeftButton, {}, view()->cellRect(0).center());
        QCOMPARE(form->documents().size(), 2);
        QVERIFY(errors.isEmpty());
    }

    void unreadableEntryStaysAndOpensThroughTheErrorPath() {
        const QString f = makeFolder(QStringLiteral("broken"));
        // 200 bytes of 'x' under a .jpg name cannot be read as a picture.
        writeText(f + QStringLiteral("/broken.jpg"), QByteArray(200, 'x'));
        browse(f);
        QCOMPARE(view()->count(), 1);
        QTRY_VERIFY(view()->entry(0).loaded);
        // The unreadable entry stays listed after loading, with no thumbnail and an error text.
        QCOMPARE(view()->count(), 1);
        QVERIFY(view()->entry(0).thumbnail.isNull());
        QVERIFY(!view()->entry(0).error.isEmpty());
        QTest::mouseDClick(view()->viewport(), Qt::LeftButton, {}, view()->cellRect(0).center());
        // Opening it reports exactly one error that names the file. The test then expects one
        // document.
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].contains(QStringLiteral("broken.jpg")), qPrintable(errors[0]));
        QCOMPARE(form->documents().size(), 1);
    }

    // Hiding and showing the panel with the tool button keeps the entries and their loaded
    // thumbnail.
    void toolButtonTogglesThePanelAndKeepsTheThumbnails() {
        const QString f = makeFolder(QStringLiteral("toggle"));
        writePicture(f + QStringLiteral("/t.bmp"), 12, 12);
        browse(f);
        QTRY_VERIFY(allLoaded());
        QVERIFY(form->Panel3->isVisible());
        form->SpeedButton11->click();
        QVERIFY(!form->Panel3->isVisible());
        form->SpeedButton11->click();
        QVERIFY(form->Panel3->isVisible());
        QCOMPARE(view()->count(), 1);
        QCOMPARE(view()->entry(0).bottomText, QStringLiteral("t.bmp"));
        QVERIFY(!view()->entry(0).thumbnail.isNull());
    }

    void listClickFindsTheExactNameOnly() {
        const QString f = makeFolder(QStringLiteral("list"));
        writePicture(f + QStringLiteral("/Pic.bmp"), 8, 8);
        writePicture(f + QStringLiteral("/other.bmp"), 8, 8);
        TMDIChild* pic = form->OpenDocument(f + QStringLiteral("/Pic.bmp"), false);
        TMDIChild* other = form->OpenDocument(f + QStringLiteral("/other.bmp"), false);
        // The document opened last is the active one.
        QCOMPARE(form->activeDocument(), other);
        form->Panel3->show();
        // Makes the row current, then clicks at the centre of its rectangle in the list viewport.
        auto clickRow = [&](int row) {
            form->ListBox1->setCurrentRow(row);
            const QRect r = form->ListBox1->visualItemRect(form->ListBox1->item(row));
            QTest::mouseClick(form->ListBox1->viewport(), Qt::LeftButton, {}, r.center());
        };
        // An entry that differs from every name only in letter case.
        form->ListBox1->item(0)->setText(f + QStringLiteral("/pic.bmp"));
        // A text that differs from an open document's name only in letter case hides the panel but
        // activates nothing, so the name match is case-sensitive.
        clickRow(0);
        QVERIFY(!form->Panel3->isVisible());
        QCOMPARE(form->activeDocument(), other);
        form->ListBox1->item(0)->setText(f + QStringLiteral("/Pic.bmp"));
        // With the exact name restored, the same click activates that document.
        clickRow(0);
        QCOMPARE(form->activeDocument(), pic);
    }

    void keyboardSelectsAndOpens() {
        const QString f = makeFolder(QStringLiteral("keys"));
        for (int i = 0; i < 3; ++i) writePicture(f + QStringLiteral("/k%1.bmp").arg(i), 8, 8);
        browse(f);
        view()->setFocus();
        // Home selects entry 0 and Right moves to entry 1. The accessible description then starts
        // with that index and a space.
        QTest::keyClick(view(), Qt::Key_Home);
        QTest::keyClick(view(), Qt::Key_Right);
        QCOMPARE(view()->selectedIndex(), 1);
        QVERIFY(view()->accessibleDescription().startsWith(QStringLiteral("1 ")));
        // Return opens the selected entry's file as a new document.
        QTest::keyClick(view(), Qt::Key_Return);
        QCOMPARE(form->documents().size(), 1);
        QCOMPARE(form->activeDocument()->name(), view()->entry(1).fileName);
    }
};

QTEST_MAIN(BrowserTest)
#include "BrowserTest.moc"
