// A command that needs a large picture while the temporary folder is full:
// the user is told, and every open document stays as it was and can still be
// saved. The process gives itself a private 1 MiB temporary folder (a tmpfs
// in its own mount namespace) before the application starts; where private
// mounts are not allowed the test is skipped.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QTemporaryDir>
#include <QtTest>

#include <sched.h>
#include <sys/mount.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "AppTestSupport.h"
#include "app/AppGlobals.h"
#include "app/ChildWin.h"
#include "app/MainForm.h"
#include "core/PixelStorage.h"
#include "imagefiles/ImageIO.h"
#include "support/ModalDialog.h"
#include "ui/ResizeDialog.h"
#include "view/ImageView.h"

using namespace vtl;

namespace {

const std::string kFullFolder = std::string(VTL_TEST_TMP) + "/full-tmp-gui";

bool mountSmallTemporaryFolder() {
    std::filesystem::create_directories(kFullFolder);
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", kFullFolder.c_str(), "tmpfs", 0, "size=1m") != 0)
        return false;
    ::setenv("TMPDIR", kFullFolder.c_str(), 1);
    return true;
}

TImageBuffer pattern(int w, int h) {
    TImageBuffer b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 3 * w; ++x) b.scanline(y)[x] = static_cast<std::uint8_t>(x * 7 + y * 3);
    return b;
}

}  // namespace

class FullTempFolderTest : public QObject {
    Q_OBJECT

public:
    explicit FullTempFolderTest(bool mounted) : mounted_(mounted) {}

private:
    bool mounted_;
    TMainForm* form = nullptr;
    QStringList errors;

private slots:
    void initTestCase() {
        if (!mounted_) QSKIP("no private mounts here");
        // Pictures above 256 KiB go to file mappings in the small folder.
        PixelStorage::setThresholdOverride(256u << 10);
        app::errorHook() = [this](QWidget*, const QString& text) { errors << text; };
        app::messageHook() = [this](QWidget*, const QString& text) { errors << text; };
        form = showMainForm();
    }

    void aFailedAllocationLosesNoDocument() {
        const TImageBuffer first = pattern(200, 150), second = pattern(90, 60);
        TMDIChild* a = form->OpenDocument(QStringLiteral("New1.bmp"), true);
        a->ImageView1->image() = first;
        a->ImageView1->imageReplaced();
        a->Modified = false;
        TMDIChild* b = form->OpenDocument(QStringLiteral("New2.bmp"), true);
        b->ImageView1->image() = second;
        b->ImageView1->imageReplaced();
        b->Modified = true;
        form->mdiArea()->setActiveSubWindow(a);
        QCOMPARE(form->activeDocument(), a);

        // 3000 x 2000 needs 17 MiB: more than the folder holds.
        vtl::test::whenShown<TfResize>([](TfResize* dlg) {
            dlg->CheckBox1->setChecked(false);
            dlg->Edit1->setText(QStringLiteral("3000"));
            dlg->Edit2->setText(QStringLiteral("2000"));
            dlg->accept();
        });
        form->Resample1Click();
        QTRY_VERIFY(!a->ImageView1->document().busy());
        QTRY_COMPARE(errors.size(), 1);
        QVERIFY2(errors.front().contains(QStringLiteral("not enough disk space")), qPrintable(errors.front()));

        // Both documents are whole, open and as modified as before; no undo step was recorded.
        QCOMPARE(form->documents().size(), 2);
        QVERIFY(a->ImageView1->image().samePixels(first));
        QVERIFY(b->ImageView1->image().samePixels(second));
        QVERIFY(!a->Modified);
        QVERIFY(b->Modified);
        QVERIFY(a->ImageView1->document().undo().captions().empty());

        // And they can still be saved (to a folder that has room).
        QTemporaryDir out(QString::fromStdString(std::string(VTL_TEST_TMP) + "/save-XXXXXX"));
        QVERIFY(out.isValid());
        const std::string path = out.filePath(QStringLiteral("kept.bmp")).toStdString();
        TImageIO io;
        QVERIFY(io.SaveToFile(path, b->ImageView1->image()));
        TImageBuffer back;
        QVERIFY(io.LoadFromFile(path, back));
        QVERIFY(back.samePixels(second));
    }
};

int main(int argc, char** argv) {
    // Before the application starts any thread: unshare needs a single-threaded process.
    const bool mounted = mountSmallTemporaryFolder();
    QApplication app(argc, argv);
    FullTempFolderTest test(mounted);
    return QTest::qExec(&test, argc, argv);
}

#include "FullTempFolderTest.moc"
