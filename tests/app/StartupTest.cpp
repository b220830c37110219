#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "app/AppGlobals.h"
#include "app/MainForm.h"
#include "app/Startup.h"
#include "app/UserDatabase.h"

class StartupTest : public QObject {
    Q_OBJECT

private slots:
    void withoutTheDataFolderStartUpEndsWithTheMessageAndNoMainWindow() {
        QTemporaryDir dir;
        QDir::setCurrent(dir.path());
        QStringList errors;
        app::errorHook() = [&](QWidget*, const QString& text) { errors << text; };
        bool sawMainWindow = false;
        QTimer::singleShot(0, [&] { sawMainWindow = MainForm != nullptr; });
        QCOMPARE(RunVistranel(0), 1);
        QCOMPARE(errors.size(), 1);
        QVERIFY(!errors[0].isEmpty());
        QVERIFY(MainForm == nullptr);
        QVERIFY(!sawMainWindow);
        app::errorHook() = nullptr;
    }

    void withTheDatabaseTheMainWindowRunsUntilClosed() {
        QTemporaryDir dir;
        QDir::setCurrent(dir.path());
        QVERIFY(QDir().mkdir(QStringLiteral("data")));
        vtl::TUserDatabase::create(vtl::sessionKeys().front(), vtl::kUserDatabaseFile);
        QString caption;
        bool visible = false;
        // The splash phase runs events too; wait for the main window to exist.
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            if (!MainForm) return;
            poll.stop();
            caption = MainForm->windowTitle();
            visible = MainForm->isVisible();
            MainForm->close();
        });
        poll.start(10);
        QCOMPARE(RunVistranel(0), 0);
        QCOMPARE(caption, QStringLiteral("Vistranel分析--Ombrel"));
        QVERIFY(visible);
        QVERIFY(!app::ProgramDir().isEmpty());
        QVERIFY(app::ProgramDir().endsWith(QLatin1Char('/')));
    }
};

QTEST_MAIN(StartupTest)
#include "StartupTest.moc"
