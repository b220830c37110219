// The program as a desktop user meets it: files named on the command line,
// accessible names on the main window, and help for every command.
#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>
#include <functional>

#include "app/AppGlobals.h"
#include "app/Application.h"
#include "app/ChildWin.h"
#include "app/HelpWindow.h"
#include "app/MainForm.h"
#include "app/Startup.h"
#include "app/UserDatabase.h"
#include "app/UserFolders.h"
#include "imageproc/Operation.h"
#include "ui/ThumbnailView.h"
#include "view/ImageView.h"

using namespace vtl;

namespace {

// Every action the menu bar reaches, submenus included, without separators.
QList<QAction*> menuCommands(const QMenuBar* bar) {
    QList<QAction*> out;
    // The walk is a std::function so the lambda can call itself; it descends depth-first into each
    // submenu in menu order and keeps only leaf actions, so an action that opens a submenu is
    // never counted itself.
    std::function<void(const QList<QAction*>&)> walk = [&](const QList<QAction*>& actions) {
        for (QAction* a : actions) {
            if (a->isSeparator()) continue;
            if (QMenu* m = a->menu()) walk(m->actions());
            else out << a;
        }
    };
    // The menu bar's own entries all open menus, so none of them reach the result; only their
    // items and the items of their submenus do.
    walk(bar->actions());
    return out;
}

// Returns an empty string when the page is not among the built-in help resources, so callers fail
// through their isEmpty or contains checks rather than on an exception.
QString resourceText(const QString& page) {
    QFile f(QStringLiteral(":/vistranel.hlp/") + page);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

}  // namespace

// Holds the test cases run in declaration order by QtTest; settingsDir lives as a member so the
// folder QSettings is pointed at stays on disk until the whole run ends.
class DesktopTest : public QObject {
    Q_OBJECT

    QTemporaryDir settingsDir;

private slots:
    void initTestCase() {
        QVERIFY(settingsDir.isValid());
        // Sends every user-scope native-format QSettings of the run into the temporary folder, so
        // the tests neither read nor change the user's real settings.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    }

    // Each case gives the arguments after the program name, the absolute files expected back, and
    // whether an info text (help or version) or an error text is expected. For example
    // "sub/../b.dicom" comes back as here + "/b.dicom", "--" makes "-odd.png" and "--help" plain
    // file names, an empty argument is dropped, and "--help" before a file yields no files at all.
    void commandLineNamesBecomeAbsoluteFiles() {
        QTemporaryDir dir;
        // The process changes into the temporary folder, and here is read back from QDir so
        // relative names are expected against the same absolute path parseCommandLine sees.
        QDir::setCurrent(dir.path());
        const QString here = QDir::current().absolutePath();
        const struct {
            QStringList args;
            QStringList files;
            bool info, error;
        } cases[] = {
            {{}, {}, false, false},
            {{"a.jpg", "sub/../b.dicom"}, {here + "/a.jpg", here + "/b.dicom"}, false, false},
            {{"/tmp/x.png"}, {"/tmp/x.png"}, false, false},
            {{"--", "-odd.png", "--help"}, {here + "/-odd.png", here + "/--help"}, false, false},
            {{"a.png", ""}, {here + "/a.png"}, false, false},
            {{"--help", "a.png"}, {}, true, false},
            {{"--version"}, {}, true, false},
            {{"--bogus", "a.png"}, {}, false, true},
        };
        for (const auto& c : cases) {
            // The program name is prepended as the first argument, as the process would receive
            // it.
            const app::CommandLine line = app::parseCommandLine(QStringList{"vistranel"} + c.args);
            const QString what = c.args.join(' ');
            QVERIFY2(line.files == c.files, qPrintable(what + " -> " + line.files.join(' ')));
            // info must be non-empty exactly when the case expects it: with c.info true, isEmpty()
            // is false and false != true passes.
            QVERIFY2(line.info.isEmpty() != c.info, qPrintable(what));
            QVERIFY2(line.error.isEmpty() != c.error, qPrintable(what));
        }
        // Beyond being non-empty, the error text must name the unknown option.
        QVERIFY(app::parseCommandLine({"vistranel", "--bogus"}).error.contains(QStringLiteral("--bogus")));
    }

    void userFolderFollowsTheXdgRulesAndGetsADatabase() {
        QTemporaryDir dir;
        const QString root = dir.path();
        // The current folder and HOME are saved here and put back at the end of the test.
        const QString cwd = QDir::currentPath();
        const QByteArray home = qgetenv("HOME");
        // An empty VISTRANEL_HOME counts as unset: the data folder then comes from XDG_DATA_HOME.
        qputenv("VISTRANEL_HOME", QByteArray());
        qputenv("XDG_DATA_HOME", (root + "/data-home").toLocal8Bit());
        // A relative XDG_CACHE_HOME is ignored, so the cache folder falls back to HOME +
        // "/.cache", as the next comparison shows.
        qputenv("XDG_CACHE_HOME", "relative/ignored");
        qputenv("HOME", (root + "/home").toLocal8Bit());
        QCOMPARE(app::userDataFolder(), root + "/data-home/vistranel");
        QCOMPARE(app::userCacheFolder(), root + "/home/.cache/vistranel");
        // A non-empty VISTRANEL_HOME takes precedence over XDG_DATA_HOME and is used as the folder
        // itself, with no program name appended.
        qputenv("VISTRANEL_HOME", (root + "/vh").toLocal8Bit());
        QCOMPARE(app::userDataFolder(), root + "/vh");

        // Without a database in the current folder, the user's folder is entered and gets one.
        QDir::setCurrent(root);
        // An empty string is success; the call changes into the folder and creates data/comm.db
        // there.
        QCOMPARE(app::enterUserFolder(app::userDataFolder()), QString());
        QCOMPARE(QDir::currentPath(), root + "/vh");
        QVERIFY(QFile::exists(root + "/vh/data/comm.db"));
        // The new database opens with the session keys and holds no user records yet.
        TUserDatabase db = TUserDatabase::open(sessionKeys());
        QVERIFY(db.records().empty());
        // A current folder that holds a database stays current (scripts/run.sh starts there).
        QDir::setCurrent(root + "/vh");
        QCOMPARE(app::enterUserFolder(root + "/elsewhere"), QString());
        QCOMPARE(QDir::currentPath(), root + "/vh");
        // The folder passed in is not created when the current one is kept.
        QVERIFY(!QFileInfo::exists(root + "/elsewhere"));

        // The build tree is no installation: scratch files stay beside the program there,
        // while an installed program (bin/ beside share/vistranel/help) uses the cache.
        QVERIFY(!app::runsInstalled(QCoreApplication::applicationDirPath()));
        // Outside an installation the program folder is the executable's own folder with a
        // trailing slash.
        QCOMPARE(app::programFolder(QCoreApplication::applicationDirPath()),
                 QCoreApplication::applicationDirPath() + "/");
        // A bin folder beside share/vistranel/help is what makes prefix/bin count as an
        // installation.
        QVERIFY(QDir().mkpath(root + "/prefix/bin") && QDir().mkpath(root + "/prefix/share/vistranel/help"));
        // An absolute XDG_CACHE_HOME is honoured, unlike the relative one above.
        qputenv("XDG_CACHE_HOME", (root + "/cache").toLocal8Bit());
        QVERIFY(app::runsInstalled(root + "/prefix/bin"));
        // The installed program's folder is the cache folder plus "vistranel/", with a trailing
        // slash, and the call creates it, as checked next.
        QCOMPARE(app::programFolder(root + "/prefix/bin"), root + "/cache/vistranel/");
        QVERIFY(QFileInfo(root + "/cache/vistranel").isDir());
        QDir::setCurrent(cwd);
        // These three variables are removed rather than restored; only HOME gets its saved value
        // back.
        for (const char* v : {"VISTRANEL_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) qunsetenv(v);
        qputenv("HOME", home);
    }

    void commandLineFilesOpenAsDocumentsAfterStartUp() {
        QTemporaryDir dir;
        QDir::setCurrent(dir.path());
        // A data folder with a user database in the current folder lets start-up stay here instead
        // of entering the user's folder.
        QVERIFY(QDir().mkdir(QStringLiteral("data")));
        TUserDatabase::create(sessionKeys().front(), kUserDatabaseFile);
        QImage a(40, 30, QImage::Format_RGB32);
        a.fill(Qt::red);
        QVERIFY(a.save(dir.filePath("a.png")));
        QImage b(20, 10, QImage::Format_RGB32);
        b.fill(Qt::blue);
        QVERIFY(b.save(dir.filePath("b.bmp")));
        // bad.png holds bytes that are no image, so it exercises the damaged-content path.
        QFile bad(dir.filePath("bad.png"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("not a picture");
        bad.close();
        // The order is valid, missing, damaged, valid; documents and list entries are expected in
        // exactly this order, and the last one is expected active.
        const QStringList files = {dir.filePath("a.png"), dir.filePath("missing.jpg"), dir.filePath("bad.png"),
                                   dir.filePath("b.bmp")};

        QStringList errors;
        // Error messages are collected instead of shown; the hook is cleared again once
        // RunVistranel returns.
        app::errorHook() = [&](QWidget*, const QString& text) { errors << text; };
        QStringList names, listed;
        QList<QSize> sizes;
        QString active;
        bool documentsBeforeShown = false;
        QTimer poll;
        // The timer fires inside RunVistranel's event loop. While the main form exists but is
        // hidden it only records whether any document is already open; once the form is shown and
        // all four documents exist it records their names, sizes, list entries and the active one,
        // stops itself and closes the form, which ends RunVistranel.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!MainForm) return;
            if (!MainForm->isVisible()) {
                documentsBeforeShown = documentsBeforeShown || !MainForm->documents().isEmpty();
                return;
            }
            // Documents may arrive over several ticks, so nothing is read until the count reaches
            // files.size().
            if (MainForm->documents().size() < files.size()) return;
            for (TMDIChild* d : MainForm->documents()) {
                names << d->name();
                sizes << QSize(d->ImageView1->image().width(), d->ImageView1->image().height());
            }
            for (int i = 0; i < MainForm->ListBox1->count(); ++i) listed << MainForm->ListBox1->item(i)->text();
            active = MainForm->activeDocument()->name();
            poll.stop();
            MainForm->close();
        });
        poll.start(10);
        // RunVistranel returns only after the poll closes the main form, and 0 here is its
        // normal-exit result.
        QCOMPARE(RunVistranel(0, files), 0);
        app::errorHook() = nullptr;

        // Documents must open only after the main window is visible, never during start-up.
        QVERIFY(!documentsBeforeShown);
        QCOMPARE(names, files);
        QCOMPARE(listed, files);
        QCOMPARE(active, files.back());
        // As File > Open: pictures at their size, a missing name a blank 300 x 300, damaged content an
        // empty document with a message naming the file.
        QCOMPARE(sizes[0], QSize(40, 30));
        // A missing file still gives a document, a blank 300 x 300 one, and produces no message of
        // its own.
        QCOMPARE(sizes[1], QSize(300, 300));
        QCOMPARE(sizes[3], QSize(20, 10));
        // Exactly one message: the damaged file's, since the missing one is reported by its blank
        // document alone.
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].contains(QStringLiteral("bad.png")), qPrintable(errors[0]));
    }

    void everyCommandAndControlOfTheMainWindowHasAnAccessibleName() {
        TMainForm form;
        form.show();
        // Waiting until the window is exposed makes the accessibility interfaces reflect shown
        // widgets.
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        // Menu items, as a screen reader gets them from the menus.
        int items = 0;
        for (QAction* top : form.menuBar()->actions()) {
            QMenu* menu = top->menu();
            // Every top-level menu bar entry is expected to open a menu.
            QVERIFY(menu);
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(menu);
            QVERIFY(iface);
            // Children are read through the accessibility interface, as a screen reader does;
            // separators are skipped and each remaining item must have a non-blank name.
            for (int i = 0; i < iface->childCount(); ++i) {
                QAccessibleInterface* child = iface->child(i);
                if (child->role() == QAccessible::Separator) continue;
                QVERIFY2(!child->text(QAccessible::Name).trimmed().isEmpty(),
                         qPrintable(menu->objectName() + QString::number(i)));
                ++items;
            }
        }
        // The number of items counted through the menus must equal the number of leaf commands
        // menuCommands finds.
        QCOMPARE(items, menuCommands(form.menuBar()).size());
        for (QAction* a : menuCommands(form.menuBar()) + form.PopupMenu1->actions())
            if (!a->isSeparator()) QVERIFY2(!a->text().remove('&').trimmed().isEmpty(), qPrintable(a->objectName()));

        // The tool bar and the controls beside the documents: the Chinese name a screen
        // reader says, and a tool tip.
        const struct {
            QWidget* w;
            const char* name;
        } controls[] = {
            {form.SpeedButton1, "新建"},         {form.OpenBtn, "打开"},          {form.SaveBtn, "保存"},
            {form.CutBtn, "剪切"},               {form.CopyBtn, "复制"},          {form.PasteBtn, "粘贴"},
            {form.ComboBox1, "缩放比例"},        {form.TrackBar1, "缩放滑块"},    {form.SpeedButton2, "特效"},
            {form.SpeedButton4, "调整色彩"},     {form.SpeedButton5, "矩形选区"}, {form.SpeedButton8, "多边形选区"},
            {form.SpeedButton9, "椭圆选区"},     {form.SpeedButton10, "魔术棒"},  {form.SpeedButton6, "手形工具"},
            {form.SpeedButton7, "缩放工具"},     {form.WindowLevelBtn, "窗宽窗位工具"},
            {form.SpeedButton3, "取消"},         {form.SpeedButton11, "缩微图表"},
            {form.ListBox1, "文档列表"},         {form.ShellTreeView1, "文件夹"}, {form.ThumbnailView1, "缩微图表"},
        };
        for (const auto& c : controls) {
            // On Linux an editable combo box reports its text as its name: its edit is named.
            QWidget* named = c.w == form.ComboBox1 ? form.ComboBox1->lineEdit() : c.w;
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(named);
            QVERIFY(iface);
            QCOMPARE(iface->text(QAccessible::Name), QString::fromUtf8(c.name));
            // Both what a screen reader gets and the widget's own accessibleName property must
            // equal the table's name.
            QCOMPARE(c.w->accessibleName(), QString::fromUtf8(c.name));
            QVERIFY2(!c.w->toolTip().isEmpty(), qPrintable(c.w->objectName()));
        }
        // No tool bar button is left out of the table, and none speaks its object name.
        const QList<QToolButton*> buttons = form.SpeedPanel->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly);
        int named = 0;
        for (QToolButton* b : buttons) {
            // Unnamed buttons and Qt's internal ones, whose object names start with "qt_", are not
            // part of the panel's commands.
            if (b->objectName().isEmpty() || b->objectName().startsWith(QLatin1String("qt_"))) continue;
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(b);
            QVERIFY(!iface->text(QAccessible::Name).isEmpty());
            QVERIFY2(iface->text(QAccessible::Name) != b->objectName(), qPrintable(b->objectName()));
            ++named;
        }
        // 17 is the number of tool buttons in the table above, so a named button added to the
        // panel fails here until it gets a table entry.
        QCOMPARE(named, 17);
    }

    void zoomBoxShowsItsWholeValue() {
        TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QLineEdit* edit = form.ComboBox1->lineEdit();
        QVERIFY(edit);
        for (const QString& value : {QStringLiteral("1191.4"), QStringLiteral("2000"), QStringLiteral("33.3")}) {
            form.ComboBox1->setEditText(value);
            // With the cursor at the start the line edit shows the text from its first character.
            edit->setCursorPosition(0);
            // The line edit keeps a small margin of its own on each side of the text.
            const int room = edit->contentsRect().width() - 4;
            // The whole value must fit into the room left, so no digit is scrolled out of sight;
            // room is the contents width minus the 4 pixels of margin.
            QVERIFY2(edit->fontMetrics().horizontalAdvance(value) <= room,
                     qPrintable(value + " in " + QString::number(room)));
        }
    }

    void helpIndexListsEveryCommand() {
        TMainForm form;
        // The help window is built on the program's help file and must load it; it is used again
        // at the end for the index tab.
        THelpWindow help(app::kHelpFile);
        QVERIFY(help.isValid());
        const QString index = resourceText(QStringLiteral("index.html"));
        QVERIFY(!index.isEmpty());

        // Each command's index entry leads to its page, where an anchor of its name is.
        auto check = [&](const QString& name) {
            // The pattern finds a link of the form href="page.html#Name", with a lowercase page
            // name, and captures the page; for Histogram1 an entry href="image.html#Histogram1"
            // captures image.html.
            const QRegularExpression link(QStringLiteral("href=\"([a-z]+\\.html)#%1\"").arg(name));
            const QRegularExpressionMatch m = link.match(index);
            QVERIFY2(m.hasMatch(), qPrintable("no index entry for " + name));
            const QString page = resourceText(m.captured(1));
            // The captured page must carry an anchor name="Name" for the same command.
            QVERIFY2(page.contains(QStringLiteral("name=\"%1\"").arg(name)),
                     qPrintable(m.captured(1) + " has no anchor " + name));
        };
        // The names to check are every leaf menu action, every context-menu action, every named
        // tool button and five controls beside the documents.
        QStringList names;
        for (QAction* a : menuCommands(form.menuBar()) + form.PopupMenu1->actions())
            if (!a->isSeparator()) names << a->objectName();
        for (QToolButton* b : form.SpeedPanel->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
            if (!b->objectName().isEmpty() && !b->objectName().startsWith(QLatin1String("qt_")))
                names << b->objectName();
        names << form.ComboBox1->objectName() << form.TrackBar1->objectName() << form.ListBox1->objectName()
              << form.ShellTreeView1->objectName() << form.ThumbnailView1->objectName();
        // The registry's commands, a menu action each (presets included), and every
        // command-line step in the command-line page.
        const QString cli = resourceText(QStringLiteral("cli.html"));
        // Operations without a menu item of their own (a dialog's second choice, the
        // command line's readers) are held to their step.
        auto menuItem = [&](const std::string& name) {
            if (form.findChild<QAction*>(QString::fromStdString(name))) names << QString::fromStdString(name);
        };
        // An operation without command bindings is looked up by its own id, otherwise by each
        // binding's action name; every non-empty step must appear as <code>step in the
        // command-line page.
        for (const auto& op : operations().all()) {
            if (op->commands.empty()) menuItem(op->id);
            for (const CommandBinding& b : op->commands) menuItem(b.action);
            if (!op->step.empty())
                QVERIFY2(cli.contains(QStringLiteral("<code>%1").arg(QString::fromStdString(op->step))),
                         op->step.c_str());
        }
        // Registry names repeat many menu action names, so duplicates are removed before the
        // checks.
        names.removeDuplicates();
        // More than 60 names keeps the loop from passing when the collection comes up nearly
        // empty.
        QVERIFY(names.size() > 60);
        for (const QString& n : names) {
            QVERIFY2(!n.isEmpty(), "a command without a name");
            check(n);
            // QVERIFY2 inside check returns only from the lambda, so the loop stops itself at the
            // first failure.
            if (QTest::currentTestFailed()) return;
        }

        // The index opens on the Help menu's index item, and its links show their page.
        help.Finder(1);
        QCOMPARE(help.tabs()->currentIndex(), 1);
        // A link with a fragment must load the named page into the browser.
        help.page()->setSource(QUrl(QStringLiteral("image.html#Histogram1")));
        QVERIFY(help.page()->toPlainText().contains(QStringLiteral("复制计数")));
    }
};

int main(int argc, char** argv) {
    // The program's application object is built before the test object, so every test runs under
    // it.
    TApplication application(argc, argv);
    DesktopTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "DesktopTest.moc"
