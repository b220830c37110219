/*
 * Qt tests for the about box and the splash form. They check label texts built from a SystemInfo,
 * reading an os-release file, which clicks close the box, link opening through a replaceable hook,
 * hover and focus colours, layout without clipping or overlap, keyboard access, accessible names,
 * and the splash's fixed size and texts.
 */
#include <QAccessible>
#include <QFrame>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include "app/AboutBox.h"
#include "app/SplashForm.h"

using namespace vtl;

class AboutBoxTest : public QObject {
    Q_OBJECT

private slots:
    void systemLabelJoinsTheThreeValues() {
        SystemInfo info;
        info.version = QStringLiteral("Debian GNU/Linux");
        info.versionNumber = QStringLiteral("12");
        info.subVersionNumber = QStringLiteral(" 6.1.0");
        TfrmAbout box(nullptr, info);
        // The system line is version, two spaces, versionNumber, then subVersionNumber with its
        // own leading space. With every value empty, only the two spaces remain.
        QCOMPARE(box.AInfoWindows->text(), QStringLiteral("Debian GNU/Linux  12 6.1.0"));
        TfrmAbout empty(nullptr, SystemInfo{});
        QCOMPARE(empty.AInfoWindows->text(), QStringLiteral("  "));
        QCOMPARE(empty.AInfoOwner->text(), QString());
        QCOMPARE(box.Label1->text(), QStringLiteral("vistranel 1.0"));
        QCOMPARE(box.windowTitle(), QStringLiteral("关于。。。"));
    }

    void memoryLabelIsInKilobytes() {
        SystemInfo info;
        // 256 MiB is 268435456 bytes, which is 262144 KB at 1024 bytes each.
        info.totalMemoryBytes = 256ull << 20;
        TfrmAbout box(nullptr, info);
        QCOMPARE(box.LblMemoryis->text(), QStringLiteral("物理内存总量：262144KB"));
    }

    void osReleaseIsReadWithQuotesRemoved() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("os-release"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The version comes from NAME rather than PRETTY_NAME, and the number comes from
        // VERSION_ID, both with their quotes removed.
        f.write("PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n");
        f.close();
        const SystemInfo info = readSystemInfo(path);
        QCOMPARE(info.version, QStringLiteral("Debian GNU/Linux"));
        QCOMPARE(info.versionNumber, QStringLiteral("12"));
        // The file has no owner or memory entries, so these values must come from somewhere other
        // than the file.
        QVERIFY(!info.owner.isEmpty());
        QVERIFY(info.totalMemoryBytes > 0);
        // A missing file is not an error: the version just stays empty.
        const SystemInfo missing = readSystemInfo(dir.filePath(QStringLiteral("none")));
        QVERIFY(missing.version.isEmpty());
    }

    void clicksCloseTheBoxExceptOnTheTitlePictureAndBevel() {
        struct Case { const char* name; bool closes; };
        // The title, the picture and the bevel keep the box open. Every other named part, the logo
        // included, closes it.
        for (const Case c : {Case{"LblVersion", true}, Case{"AInfoOwner", true}, Case{"AInfoOrg", true},
                             Case{"LblProductId", true}, Case{"AInfoWindows", true}, Case{"LblMemoryis", true},
                             Case{"ImgLogo", true}, Case{"Label1", false}, Case{"Image1", false}, Case{"Bevel1", false}}) {
            // A fresh box for each case, since a closing click ends the box.
            TfrmAbout box(nullptr, SystemInfo{});
            box.show();
            QVERIFY(QTest::qWaitForWindowExposed(&box));
            auto* w = box.findChild<QWidget*>(QString::fromLatin1(c.name));
            QVERIFY2(w, c.name);
            QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(2, 2));
            QCOMPARE(box.isVisible(), !c.closes);
            // A closing click accepts the dialog. A click that keeps it open leaves the result at
            // 0.
            QCOMPARE(box.result(), c.closes ? int(QDialog::Accepted) : 0);
        }
        TfrmAbout box(nullptr, SystemInfo{});
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(500, 5));  // the background
        QVERIFY(!box.isVisible());
    }

    void linksOpenAndChangeColourUnderTheMouse() {
        QStringList opened;
        // The hook collects the URLs instead of opening them. It is reset at the end so later
        // tests get the default behaviour again.
        TfrmAbout::openLinkHook() = [&](const QString& url) { opened << url; };
        TfrmAbout box(nullptr, SystemInfo{});
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QTest::mouseClick(box.Label4, Qt::LeftButton, {}, QPoint(2, 2));
        QTest::mouseClick(box.Label5, Qt::LeftButton, {}, QPoint(2, 2));
        // The URL opened is the label's own text, in click order.
        QCOMPARE(opened, (QStringList{box.Label4->text(), box.Label5->text()}));
        QVERIFY(box.isVisible());
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(box.Label4, &enter);
        // A link turns red under the mouse and goes back to green when the mouse leaves.
        QVERIFY(box.Label4->styleSheet().contains(QStringLiteral("255,0,0")));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(box.Label4, &leave);
        QVERIFY(box.Label4->styleSheet().contains(QStringLiteral("0,128,0")));
        TfrmAbout::openLinkHook() = nullptr;
    }

    void linesAndLinksAreNeitherCutNorCovered() {
        SystemInfo info;
        // Long owner, organisation and kernel texts push the layout harder than the defaults do.
        info.owner = QStringLiteral("张三 (Zhang San)");
        info.organization = QStringLiteral("某某医院影像科");
        info.version = QStringLiteral("Debian GNU/Linux");
        info.versionNumber = QStringLiteral("12");
        info.subVersionNumber = QStringLiteral(" 6.1.0-18-amd64");
        info.totalMemoryBytes = 16ull << 30;
        TfrmAbout box(nullptr, info);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        const QList<QWidget*> lines = {box.Label1,       box.LblVersion,   box.AInfoOwner,  box.AInfoOrg, box.LblProductId,
                                       box.AInfoWindows, box.LblMemoryis, box.Label5,      box.Label4};
        // The width is fixed at 503, while the height may grow to fit the lines.
        QVERIFY(box.width() == 503 && box.height() >= 240);
        for (QWidget* w : lines) {
            const QRect g = w->geometry();
            QVERIFY2(g.height() >= w->sizeHint().height() && g.width() >= w->sizeHint().width(),
                     qPrintable(w->objectName()));
            // Every line must fit inside the box, clear of the logo, the picture and every other
            // line.
            QVERIFY2(box.rect().contains(g), qPrintable(w->objectName()));
            QVERIFY2(!g.intersects(box.ImgLogo->geometry()), qPrintable(w->objectName() + " under the logo"));
            QVERIFY2(!g.intersects(box.Image1->geometry()), qPrintable(w->objectName() + " over the picture"));
            for (QWidget* other : lines)
                QVERIFY2(other == w || !g.intersects(other->geometry()),
                         qPrintable(w->objectName() + " over " + other->objectName()));
        }
        // The logo sits flush with the bottom edge of the box.
        QCOMPARE(box.ImgLogo->geometry().bottom(), box.rect().bottom());
    }

    void splashTextsAreNeitherCutNorOverlapped() {
        TFrmSplash splash;
        // Only the three texts are checked against each other and the splash's bounds.
        const QList<QLabel*> texts = {splash.Label3, splash.Label4, splash.LblState};
        for (QLabel* l : texts) {
            const QRect g = l->geometry();
            QVERIFY2(g.width() >= l->sizeHint().width() && g.height() >= l->sizeHint().height(),
                     qPrintable(l->objectName()));
            QVERIFY2(splash.rect().contains(g), qPrintable(l->objectName()));
            for (QLabel* other : texts)
                QVERIFY2(other == l || !g.intersects(other->geometry()),
                         qPrintable(l->objectName() + " over " + other->objectName()));
        }
    }

    void linksAreReachedAndOpenedFromTheKeyboard() {
        QStringList opened;
        TfrmAbout::openLinkHook() = [&](const QString& url) { opened << url; };
        TfrmAbout box(nullptr, SystemInfo{});
        box.show();
        box.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&box));
        // Label5 takes the focus when the box opens, and Tab moves it on to Label4.
        QCOMPARE(QApplication::focusWidget(), box.Label5);
        QVERIFY(box.Label5->styleSheet().contains(QStringLiteral("0,128,0")));  // opens green
        // Return opens the focused link, and later Space does the same for Label4.
        QTest::keyClick(box.Label5, Qt::Key_Return);
        QTest::keyClick(box.Label5, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), box.Label4);
        QVERIFY(box.Label4->styleSheet().contains(QStringLiteral("255,0,0")));  // tabbed to: as under the mouse
        QVERIFY(box.Label5->styleSheet().contains(QStringLiteral("0,128,0")));
        QTest::keyClick(box.Label4, Qt::Key_Space);
        QCOMPARE(opened, (QStringList{box.Label5->text(), box.Label4->text()}));
        QVERIFY(box.isVisible());
        // Pictures and lines speak what they show, never an object name.
        for (QLabel* l : box.findChildren<QLabel*>()) {
            // Each label's accessible name must be present whenever the label shows text, and it
            // must never equal the object name.
            const QString name = QAccessible::queryAccessibleInterface(l)->text(QAccessible::Name);
            QVERIFY2(!name.isEmpty() || l->text().isEmpty(), qPrintable(l->objectName()));
            QVERIFY2(name != l->objectName(), qPrintable(l->objectName()));
        }
        TfrmAbout::openLinkHook() = nullptr;
    }

    void splashHasItsSizeAndTexts() {
        TFrmSplash splash;
        // The splash has a fixed size, and its logo must load.
        QCOMPARE(splash.size(), QSize(465, 415));
        QCOMPARE(splash.LblState->text(), QStringLiteral("系统启动中..."));
        QCOMPARE(splash.Label4->text(), QStringLiteral("通用版            "));
        QVERIFY(!splash.ImgLogo->pixmap().isNull());
    }
};

QTEST_MAIN(AboutBoxTest)
#include "AboutBoxTest.moc"
