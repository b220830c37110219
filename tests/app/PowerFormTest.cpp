/*
 * Drives the login dialog Tfrmpower against a keyed user database built fresh in a per-test
 * directory. makeDb writes the table the form's constructor reads, so each test seeds its rows
 * before making the form, and storedPassword reopens the file afterwards to see what the form
 * wrote back. Harness replaces the form's message and exit hooks with recorders and sets a low
 * hash cost, and attempt fills the user and password boxes before calling the OK handler directly.
 * The tests cover layout, the user list, failed construction, the four-try limit, hashing of a
 * first password and the cancel path.
 */
#include "app/PowerForm.h"
#include "app/UserDatabase.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QEventLoop>
#include <QStringList>
#include <QTimer>
#include <QtTest>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace vtl;

namespace fs = std::filesystem;
using S = std::optional<std::string>;

namespace {

// Low so the tests stay fast; the count travels inside each hash.
constexpr int kTestIterations = 1000;
// The message the form reports for each of the first three failures; kTooMany goes with the fourth
// failure and the exit.
const QString kWrong = QStringLiteral("密码错误,请从新输入!");
const QString kTooMany = QStringLiteral("超过密码错误次数限制!");

// One row to seed; either field may be absent, and makeDb passes an absent field on as a null
// column.
struct Row {
    S name;
    S password;  // clear text; stored as a hash unless empty
};

}  // namespace

Q_DECLARE_METATYPE(std::vector<Row>)

namespace {

// Makes data/ and a new database keyed with key at the fixed file path, so it runs once per test,
// after init has moved into the fresh directory. A present, non-empty password is hashed at
// kTestIterations, while an empty string or nullopt is stored as given, which is how tests seed
// users with no password set.
void makeDb(const std::vector<Row>& rows, const std::string& key = vtl::kDefaultFixedKey)
{
    fs::create_directories("data");
    vtl::TUserDatabase db = vtl::TUserDatabase::create(key, vtl::kUserDatabaseFile);
    for (const Row& r : rows) {
        S stored = r.password;
        if (stored && !stored->empty()) stored = vtl::hashPassword(*stored, kTestIterations);
        db.addRecord(r.name, stored);
    }
}

// Reopens the file with the session keys and returns the found record's pwd; the "(no record)"
// text keeps a missing user apart from a null password.
S storedPassword(const std::string& name)
{
    const auto db = vtl::TUserDatabase::open(vtl::sessionKeys());
    const auto r = db.findByName(name);
    return r ? r->pwd : S("(no record)");
}

// The form with its message and exit hooks recorded instead of acted on.
struct Harness {
    std::unique_ptr<Tfrmpower> form;
    QStringList messages;
    std::vector<int> exits;

    // The form is built here, so the database must already exist; the hooks are swapped before any
    // attempt, so failures only append to messages and exits.
    Harness() : form(std::make_unique<Tfrmpower>())
    {
        form->showMessage = [this](const QString& t) { messages << t; };
        form->endApplication = [this](int code) { exits.push_back(code); };
        form->passwordIterations = kTestIterations;
    }
    // Sets the combo's edit text rather than its index, so the name is looked up as typed, then
    // calls the click handler directly with no shown window.
    void attempt(const QString& user, const QString& password)
    {
        form->UserComboBox1->setEditText(user);
        form->PasswordEdit1->setText(password);
        form->OkButton1Click();
    }
};

}  // namespace

class PowerFormTest : public QObject {
    Q_OBJECT

private slots:
    // Clears the key override so sessionKeys falls back to the default fixed key that makeDb
    // writes with.
    void initTestCase() { ::unsetenv(vtl::kFixedKeyVariable); }

    // Each test runs in a fresh current directory, as the program finds "data" there.
    void init()
    {
        m_old = fs::current_path();
        // Test function, data tag and process id together keep data-driven rows and concurrent
        // runs in separate folders; remove_all clears anything left by an interrupted run.
        m_dir = fs::path(VTL_TEST_TMP) / ("power-" + std::string(QTest::currentTestFunction()) + "-" +
                                          std::string(QTest::currentDataTag() ? QTest::currentDataTag() : "") +
                                          "-" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        fs::current_path(m_dir);
    }
    void cleanup()
    {
        fs::current_path(m_old);
        fs::remove_all(m_dir);
    }

    void formLayout()
    {
        // An empty table is enough, since the constructor needs the database but not any user.
        makeDb({});
        Tfrmpower form;
        QCOMPARE(form.windowTitle(), QStringLiteral("登入"));
        QCOMPARE(form.size(), QSize(205, 92));
        QVERIFY(!form.isVisible());
        QVERIFY(form.UserComboBox1->isEditable());
        QCOMPARE(form.PasswordEdit1->echoMode(), QLineEdit::Password);
        QCOMPARE(form.OkButton1->text(), QStringLiteral("确定"));
        QCOMPARE(form.CancelButton1->text(), QStringLiteral("放弃"));
        QStringList labels;
        for (const QLabel* l : form.findChildren<QLabel*>()) labels << l->text();
        labels.sort();
        QCOMPARE(labels, (QStringList{QStringLiteral("密码:"), QStringLiteral("用户:")}));
    }

    void userList_data()
    {
        QTest::addColumn<std::vector<Row>>("rows");
        QTest::addColumn<QStringList>("items");
        // Rows without a name are left out of the list, while duplicate names and rows with null
        // or empty passwords stay, in table order.
        QTest::newRow("table order, nulls skipped")
            << std::vector<Row>{{S("zoe"), S("")}, {std::nullopt, S("a")}, {S("adam"), std::nullopt},
                                {S("王医生"), S("b")}, {std::nullopt, std::nullopt}, {S("zoe"), S("c")}}
            << QStringList{"zoe", "adam", QStringLiteral("王医生"), "zoe"};
        QTest::newRow("empty table") << std::vector<Row>{} << QStringList{};
        QTest::newRow("all names null")
            << std::vector<Row>{{std::nullopt, S("a")}, {std::nullopt, std::nullopt}} << QStringList{};
    }
    void userList()
    {
        QFETCH(std::vector<Row>, rows);
        QFETCH(QStringList, items);
        makeDb(rows);
        Tfrmpower form;
        QStringList got;
        for (int i = 0; i < form.UserComboBox1->count(); ++i) got << form.UserComboBox1->itemText(i);
        QCOMPARE(got, items);
        // With items the first one is selected; with none the combo has no current index and an
        // empty text.
        QCOMPARE(form.UserComboBox1->currentIndex(), items.isEmpty() ? -1 : 0);
        QCOMPARE(form.UserComboBox1->currentText(), items.isEmpty() ? QString() : items.front());
    }

    void creationFails_data()
    {
        // setup picks what exists before the form is made: 0 leaves the directory empty, 1 writes
        // a database under a key the session does not try, 2 makes only the data folder.
        QTest::addColumn<int>("setup");
        QTest::addColumn<QString>("message");
        QTest::newRow("no data folder") << 0 << QStringLiteral("the folder \"data\" does not exist");
        QTest::newRow("wrong key") << 1 << QStringLiteral("not a database");
        QTest::newRow("no database file") << 2 << QStringLiteral("the file does not exist");
    }
    void creationFails()
    {
        QFETCH(int, setup);
        QFETCH(QString, message);
        if (setup == 1) makeDb({{S("u"), S("")}}, "some other key");
        if (setup == 2) fs::create_directories("data");
        // The constructor must throw; the message is matched by substring, so only the named
        // phrase has to appear in it.
        try {
            Tfrmpower form;
            QFAIL("the form was made");
        } catch (const std::runtime_error& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(message), e.what());
        }
    }

    void rightPasswordPasses()
    {
        makeDb({{S("ann"), S("annpw")}, {S("bob"), S("bobpw")}});
        Harness h;
        h.attempt("bob", "bobpw");
        QCOMPARE(h.form->result(), int(QDialog::Accepted));
        QCOMPARE(h.form->userName(), QStringLiteral("bob"));
        QVERIFY(h.messages.isEmpty());
        QVERIFY(h.exits.empty());
        // The stored hash still verifies against bobpw, so a successful login leaves bob's row
        // usable.
        QVERIFY(vtl::verifyPassword("bobpw", *storedPassword("bob")));
    }

    void wrongPasswordsEndOnTheFourth()
    {
        makeDb({{S("ann"), S("annpw")}, {S("bob"), S("bobpw")}});
        Harness h;
        // A right password for the wrong user, a case change, then nothing.
        const QString tries[] = {"bobpw", "ANNPW", "", "annpw "};
        // Each failure adds one attempt and one message; the fourth swaps in the limit message and
        // calls the exit hook, so i = 3 gives attempts 4, four messages and one exit. The trailing
        // space in the last try shows no trimming.
        for (int i = 0; i < 4; ++i) {
            h.attempt("ann", tries[i]);
            QCOMPARE(h.form->userName(), QString());
            QCOMPARE(h.form->attempts(), i + 1);
            QCOMPARE(h.messages.size(), i + 1);
            QCOMPARE(h.messages.back(), i < 3 ? kWrong : kTooMany);
            QCOMPARE(h.exits, i < 3 ? std::vector<int>{} : std::vector<int>{Tfrmpower::kExitTooManyAttempts});
        }
        // The exit hook only records, so the dialog is still not accepted after the fourth
        // failure, and ann's hash is unchanged.
        QVERIFY(h.form->result() != int(QDialog::Accepted));
        QVERIFY(vtl::verifyPassword("annpw", *storedPassword("ann")));
    }

    void rightAfterWrongPasses()
    {
        makeDb({{S("ann"), S("annpw")}});
        Harness h;
        h.attempt("ann", "nope");
        h.attempt("ann", "annpw");
        // A failure followed by the right password gives a single message, so the counter does not
        // block a right password before the limit.
        QCOMPARE(h.messages, QStringList{kWrong});
        QCOMPARE(h.form->userName(), QStringLiteral("ann"));
        QCOMPARE(h.form->result(), int(QDialog::Accepted));
    }

    void emptyStoredPasswordTakesTheTypedOneHashed()
    {
        // new has a null password and blank an empty one, the two ways a row can have no password
        // set.
        makeDb({{S("ann"), S("annpw")}, {S("new"), std::nullopt}, {S("blank"), S("")}});
        {
            Harness h;
            h.attempt("blank", "");  // no password set: an empty entry passes
            QCOMPARE(h.form->userName(), QStringLiteral("blank"));
            QVERIFY(h.messages.isEmpty());
        }
        // The empty-password row keeps its empty string: passing with an empty entry writes
        // nothing back.
        QCOMPARE(storedPassword("blank"), S(""));

        Harness h;
        for (int i = 0; i < 4; ++i) h.attempt("new", QStringLiteral("n3w-密码"));
        // Four tries with the same text still reach the limit exit.
        QCOMPARE(h.exits, std::vector<int>{Tfrmpower::kExitTooManyAttempts});
        // Afterwards the stored value is a hash at the test cost with none of the clear text in
        // it, it verifies against the typed text, and ann's row is untouched.
        const S stored = storedPassword("new");
        QVERIFY(stored && vtl::isPasswordHash(*stored));
        // The prefix carries the algorithm and the iteration count Harness set, here 1000.
        QVERIFY(stored->rfind("pbkdf2-sha256$1000$", 0) == 0);
        QVERIFY(stored->find("n3w") == std::string::npos);
        QVERIFY(vtl::verifyPassword("n3w-密码", *stored));
        QVERIFY(vtl::verifyPassword("annpw", *storedPassword("ann")));
    }

    void enterInPasswordBoxChecksOnce()
    {
        makeDb({{S("ann"), S("annpw")}});
        Harness h;
        h.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(h.form.get()));
        h.form->PasswordEdit1->setText("bad");
        // Return in the password box triggers exactly one check, so attempts rises by one; the
        // keypad's Enter on the second try behaves the same.
        QTest::keyClick(h.form->PasswordEdit1, Qt::Key_Return);
        QCOMPARE(h.form->attempts(), 1);
        QCOMPARE(h.messages, QStringList{kWrong});
        h.form->PasswordEdit1->setText("annpw");
        QTest::keyClick(h.form->PasswordEdit1, Qt::Key_Enter);
        QCOMPARE(h.form->attempts(), 2);
        QCOMPARE(h.form->userName(), QStringLiteral("ann"));
    }

    void comboChangeMovesToTheRecord()
    {
        // Two bob rows show which one a name lookup lands on.
        makeDb({{S("ann"), S("annpw")}, {S("bob"), S("bobpw")}, {S("bob"), S("bob2")}, {S("cy"), S("cypw")}});
        std::vector<std::int64_t> rowids;
        {
            const auto db = vtl::TUserDatabase::open(vtl::sessionKeys());
            for (const auto& r : db.records()) rowids.push_back(r.rowid);
        }
        Harness h;
        // Loading walks the table to its end.
        QCOMPARE(h.form->currentRecord(), std::optional<std::int64_t>(rowids[3]));
        // Index 1 is the first bob, so the form moves to that row's id.
        h.form->UserComboBox1->setCurrentIndex(1);
        QCOMPARE(h.form->currentRecord(), std::optional<std::int64_t>(rowids[1]));
        h.form->UserComboBox1->setEditText("nobody");  // no such name: stays put
        QCOMPARE(h.form->currentRecord(), std::optional<std::int64_t>(rowids[1]));
        h.form->UserComboBox1->setEditText("cy");
        QCOMPARE(h.form->currentRecord(), std::optional<std::int64_t>(rowids[3]));
        // An unknown name is checked against the record the form is on.
        h.attempt("bob", "x");
        // The first attempt moves the form to bob's first row; "nobody" matches no name, so bobpw
        // is checked against that row and the accepted user is the record's name, not the typed
        // text.
        h.attempt("nobody", "bobpw");
        QCOMPARE(h.form->userName(), QStringLiteral("bob"));
    }

    void cancelEndsTheApplication()
    {
        makeDb({{S("ann"), S("annpw")}});
        Harness h;
        h.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(h.form.get()));
        // A real click on the shown form reaches the exit hook with kExitCancelled and counts no
        // attempt.
        QTest::mouseClick(h.form->CancelButton1, Qt::LeftButton);
        QCOMPARE(h.exits, std::vector<int>{Tfrmpower::kExitCancelled});
        QCOMPARE(h.form->attempts(), 0);
    }

    // Kept last: the default hook ends every running loop of the process.
    void defaultEndLeavesTheRunningLoop()
    {
        makeDb({});
        Tfrmpower form;
        // Only the message hook is replaced; endApplication keeps its default, which is what this
        // test observes.
        form.showMessage = [](const QString&) {};
        QEventLoop loop;
        // Clicked from inside the loop, so the default exit finds loop running and ends it with
        // the cancel code; the 99 guard marks a hang instead.
        QTimer::singleShot(0, &form, [&form] { form.CancelButton1Click(); });
        QTimer::singleShot(10000, &loop, [&loop] { loop.exit(99); });  // guard against a hang
        QCOMPARE(loop.exec(), Tfrmpower::kExitCancelled);
    }

private:
    fs::path m_old;
    fs::path m_dir;
};

QTEST_MAIN(PowerFormTest)
#include "PowerFormTest.moc"
