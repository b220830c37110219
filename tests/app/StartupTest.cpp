/*
 * Runs the program's whole start-up routine inside its own application object and watches it from
 * a polling timer. runStartUp answers message boxes, hands the login form to a per-test action
 * through a queued call, records titles and the main window's dialogs once it shows, then closes
 * it so the routine returns its exit status. Settings go to a temporary folder and makeDatabase
 * prepares data/comm.db in a fresh current folder, so each test controls whether login is required
 * and which users exist. The cases cover a missing data folder, a run without login, window
 * titles, reading the login setting and each way through a required login.
 */
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <functional>

#include "app/AppGlobals.h"
#include "app/Application.h"
#include "app/MainForm.h"
#include "app/PowerForm.h"
#include "app/Startup.h"
#include "app/UserDatabase.h"
#include "ui/ResizeDialog.h"
#include "ui/RotateDialog.h"
#include "view/ZoomPropDialog.h"

using namespace vtl;

namespace {

// What one run of the start-up showed, watched from its event loops.
struct Watch {
    bool sawLogin = false;
    // Set if MainForm already existed at any poll that found the login form, meaning the main
    // window was made before login.
    bool mainBeforeLogin = false;
    bool sawMain = false;
    // The widget's own title and the title its platform window carries, checked separately.
    QString loginTitle, loginPlatformTitle;
    QString mainTitle, mainPlatformTitle;
    QStringList dialogTitles;
    QStringList dialogOrder;  // the main window's dialogs, in the order they were made
    QStringList boxes;
};

// Runs the start-up; `onLogin` acts on the login form each time it waits for
// the user. Message boxes are answered with OK, and the main window is closed
// once it is up, so every run ends.
int runStartUp(Watch& w, const std::function<void(Tfrmpower*)>& onLogin) {
    // Keeps one queued action outstanding, so polls made while it waits do not queue a second.
    bool pending = false;
    QTimer poll;
    // A timer fires inside any running event loop, modal ones included, so this one sees every
    // stage of the start-up.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            w.boxes << box->text();
            box->accept();
            return;
        }
        if (auto* login = qobject_cast<Tfrmpower*>(modal)) {
            w.sawLogin = true;
            w.mainBeforeLogin = w.mainBeforeLogin || MainForm != nullptr;
            w.loginTitle = login->windowTitle();
            if (login->windowHandle()) w.loginPlatformTitle = login->windowHandle()->title();
            // Acted on from the event loop, not inside this timer: a message box the
            // action opens must leave the timer free to answer it.
            if (!pending && onLogin) {
                pending = true;
                QMetaObject::invokeMethod(
                    login,
                    [&, login] {
                        pending = false;
                        onLogin(login);
                    },
                    Qt::QueuedConnection);
            }
            return;
        }
        // Only the first sighting of a visible main window is recorded; closing it lets the
        // start-up routine return.
        if (MainForm && MainForm->isVisible() && !w.sawMain) {
            w.sawMain = true;
            w.mainTitle = MainForm->windowTitle();
            w.mainPlatformTitle = MainForm->windowHandle()->title();
            // Direct children only, in the order they were made, so the list shows the order the
            // start-up created its dialogs.
            for (QDialog* dlg : MainForm->findChildren<QDialog*>(Qt::FindDirectChildrenOnly))
                w.dialogOrder << QString::fromLatin1(dlg->metaObject()->className());
            for (QDialog* dlg : QList<QDialog*>{MainForm->findChild<TfRotate*>(), MainForm->findChild<TfResize*>(),
                                                MainForm->findChild<TfZProp*>()}) {
                if (!dlg) continue;
                dlg->winId();  // the platform window the title goes to
                w.dialogTitles << dlg->windowHandle()->title();
            }
            MainForm->close();
        }
    });
    // Started before the routine, so it is already running when the routine's first loop begins.
    poll.start(10);
    return RunVistranel(0);
}

}  // namespace

class StartupTest : public QObject {
    Q_OBJECT

    QTemporaryDir settingsDir;

    // A null value removes the key, the absent case; sync writes it out before the routine reads
    // the settings.
    static void setRequireLogin(const QString& value) {
        QSettings s(QStringLiteral("Vistranel"), QStringLiteral("vistranel"));
        if (value.isNull()) s.remove(QStringLiteral("RequireLogin"));
        else s.setValue(QStringLiteral("RequireLogin"), value);
        s.sync();
    }

    // A current folder with data/comm.db: "alice" without a password, "bob" with "secret".
    static void makeDatabase(const QTemporaryDir& dir) {
        QDir::setCurrent(dir.path());
        QVERIFY(QDir().mkdir(QStringLiteral("data")));
        // Keyed with the first session key, the one open tries first.
        vtl::TUserDatabase db = vtl::TUserDatabase::create(vtl::sessionKeys().front(), vtl::kUserDatabaseFile);
        db.addRecord(std::string("alice"), std::string());
        // bob's password is stored hashed at 1000 iterations; alice's empty string means no
        // password set.
        db.addRecord(std::string("bob"), vtl::hashPassword("secret", 1000));
    }

private slots:
    void initTestCase() {
        // Never the user's own settings.
        QVERIFY(settingsDir.isValid());
        // Both scopes point into the temporary folder, so the RequireLogin written here cannot
        // reach, or be shadowed by, real settings.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope,
                           settingsDir.filePath(QStringLiteral("system")));
    }

    // Removing RequireLogin after each test restores the absent default.
    void cleanup() { setRequireLogin(QString()); }

    void withoutTheDataFolderStartUpEndsWithTheMessageAndNoMainWindow() {
        QTemporaryDir dir;
        QDir::setCurrent(dir.path());
        QStringList errors;
        app::errorHook() = [&](QWidget*, const QString& text) { errors << text; };
        bool sawMainWindow = false;
        // Checked on the first pass of any event loop the routine runs; if none runs, the flag
        // stays false.
        QTimer::singleShot(0, [&] { sawMainWindow = MainForm != nullptr; });
        QCOMPARE(RunVistranel(0), 1);
        QCOMPARE(errors.size(), 1);
        QVERIFY(!errors[0].isEmpty());
        QVERIFY(MainForm == nullptr);
        QVERIFY(!sawMainWindow);
        // Cleared because the hook captures errors, a local that goes out of scope when this test
        // ends.
        app::errorHook() = nullptr;
    }

    void withTheDatabaseTheMainWindowRunsUntilClosed() {
        QTemporaryDir dir;
        makeDatabase(dir);
        Watch w;
        QCOMPARE(runStartUp(w, nullptr), 0);
        QVERIFY(w.sawMain);
        QCOMPARE(w.mainTitle, QStringLiteral("Vistranel分析--Ombrel"));
        QVERIFY(!w.sawLogin);  // the login form stays hidden by default
        // The long-lived dialogs, made at start-up in their fixed order.
        QCOMPARE(w.dialogOrder.mid(0, 8),
                 QStringList({"vtl::TfColorSel", "vtl::TfRotate", "vtl::TfMergeDialog", "vtl::TfHistogram",
                              "vtl::TfConvBW", "vtl::TfResize", "vtl::TfZProp", "vtl::TForm1"}));
        QVERIFY(!app::ProgramDir().isEmpty());
        QVERIFY(app::ProgramDir().endsWith(QLatin1Char('/')));
    }

    void windowTitlesAreTheirOwnCaptionsOnly() {
        QTemporaryDir dir;
        makeDatabase(dir);
        Watch w;
        QCOMPARE(runStartUp(w, nullptr), 0);
        QCOMPARE(w.mainTitle, QStringLiteral("Vistranel分析--Ombrel"));
        QCOMPARE(w.mainPlatformTitle, QStringLiteral("Vistranel分析--Ombrel"));
        // Three: the types runStartUp looks up by name, each given a platform window by winId
        // before its title is read.
        QCOMPARE(w.dialogTitles.size(), 3);
        for (const QString& t : w.dialogTitles) {
            QVERIFY(!t.isEmpty());
            QVERIFY2(!t.contains(QStringLiteral("vistranel")), qPrintable(t));
        }
        // The title stays the program's name for its message boxes, but Qt is given no
        // display name of its own, so it appends nothing to a window's title.
        QCOMPARE(vtl::applicationTitle(), QStringLiteral("vistranel 1.0"));
        QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
        QVERIFY(QGuiApplication::applicationDisplayName() != vtl::applicationTitle());
    }

    void requireLoginSettingIsOffUnlessSet() {
        const struct {
            const char* value;  // nullptr: absent
            bool on;
        } cases[] = {{nullptr, false}, {"", false},    {"false", false}, {"FALSE", false}, {"0", false},
                     {"no", false},    {"Off", false}, {"true", true},   {"1", true},      {"yes", true},
                     {" True ", true}, {"ture", true}};
        // Only an empty or absent value and the listed off words, compared case-blind, give false;
        // anything else, including a padded " True " and a misspelling, turns login on.
        for (const auto& c : cases) {
            setRequireLogin(c.value ? QString::fromLatin1(c.value) : QString());
            QVERIFY2(vtl::loginRequired() == c.on, c.value ? c.value : "(absent)");
        }
    }

    void requiredLoginComesFirstAndEndsTheProgramUnlessPassed() {
        const QString wrong = QStringLiteral("密码错误,请从新输入!");
        const QString tooMany = QStringLiteral("超过密码错误次数限制!");
        const struct {
            const char* what;
            std::function<void(Tfrmpower*)> act;
            int status;
            bool main;
            QStringList boxes;
        } cases[] = {
            {"cancel", [](Tfrmpower* f) { f->CancelButton1->click(); }, Tfrmpower::kExitCancelled, false, {}},
            {"close box", [](Tfrmpower* f) { f->close(); }, Tfrmpower::kExitCancelled, false, {}},
            {"four wrong passwords",
             [](Tfrmpower* f) {
                 f->UserComboBox1->setEditText(QStringLiteral("bob"));
                 f->PasswordEdit1->setText(QStringLiteral("guess"));
                 f->OkButton1->click();
             },
             Tfrmpower::kExitTooManyAttempts, false, {wrong, wrong, wrong, tooMany}},
            {"right password",
             [](Tfrmpower* f) {
                 f->UserComboBox1->setEditText(QStringLiteral("bob"));
                 f->PasswordEdit1->setText(QStringLiteral("secret"));
                 f->OkButton1->click();
             },
             0, true, {}},
            {"no password set",
             [](Tfrmpower* f) {
                 f->UserComboBox1->setEditText(QStringLiteral("alice"));
                 f->PasswordEdit1->clear();
                 f->OkButton1->click();
             },
             0, true, {}},
        };
        // Each case gets a fresh folder and database, so attempt counts and stored values start
        // over; the action runs every time the login form waits, so the wrong-password case
        // repeats its click until the fourth failure ends the run.
        for (const auto& c : cases) {
            QTemporaryDir dir;
            makeDatabase(dir);
            setRequireLogin(QStringLiteral("true"));
            Watch w;
            QCOMPARE(runStartUp(w, c.act), c.status);
            QVERIFY2(w.sawLogin, c.what);
            QVERIFY2(!w.mainBeforeLogin, c.what);
            QCOMPARE(w.loginTitle, QStringLiteral("登入"));
            QCOMPARE(w.loginPlatformTitle, QStringLiteral("登入"));
            QVERIFY2(w.sawMain == c.main, c.what);
            QCOMPARE(w.boxes, c.boxes);
            // MainForm is back to null after every run, whether or not the main window was shown.
            QVERIFY(MainForm == nullptr);
        }
    }
};

int main(int argc, char** argv) {
    // The program's own application object: its names and title are under test.
    TApplication application(argc, argv);
    StartupTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "StartupTest.moc"
