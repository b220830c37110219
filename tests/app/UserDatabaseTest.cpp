/*
 * Tests the user database layer over an encrypted SQLite file, its password hashing, and the
 * command-line tool that makes the file. The fixture moves each test into a fresh folder and
 * clears the key override, restoring both afterwards; makeDb goes through the layer's create,
 * while makeRawDb goes straight to the engine with sqlite3_key for schemas and keys the layer
 * never makes. Records come back in rowid order, findByName is exact and first-match, and open
 * tries each session key and reports failures by message. The tool runs through the shell with a
 * chosen environment and piped standard input, and its exit status and the folder contents are
 * checked.
 */
#include "app/UserDatabase.h"

// Defined before the include so the header declares sqlite3_key, the keying call makeRawDb needs.
#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using vtl::TUserDatabase;
using vtl::UserRecord;

namespace {

// Low so the tests stay fast; the count travels inside each hash.
constexpr int kTestIterations = 1000;

// Each test runs in a fresh current directory, as the program finds "data" there.
class UserDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_old = fs::current_path();
        m_dir = fs::path(VTL_TEST_TMP) /
                ("userdb-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        fs::current_path(m_dir);
        // Saved and unset so a key in the surrounding environment cannot change what sessionKeys
        // returns; TearDown puts it back.
        if (const char* v = std::getenv(vtl::kFixedKeyVariable)) m_savedKey = v;
        ::unsetenv(vtl::kFixedKeyVariable);
    }
    void TearDown() override
    {
        if (m_savedKey) ::setenv(vtl::kFixedKeyVariable, m_savedKey->c_str(), 1);
        else ::unsetenv(vtl::kFixedKeyVariable);
        fs::current_path(m_old);
        fs::remove_all(m_dir);
    }

    static TUserDatabase makeDb(const std::string& key, const std::vector<UserRecord>& rows = {})
    {
        fs::create_directories("data");
        TUserDatabase db = TUserDatabase::create(key, vtl::kUserDatabaseFile);
        // Name and pwd are stored as given, with no hashing, so tests can seed exact strings; the
        // returned object keeps the file open until its scope ends, which is why callers wrap it
        // in braces before reopening.
        for (const UserRecord& r : rows) db.addRecord(r.name, r.pwd);
        return db;
    }

    // A keyed file made straight through the engine, for schemas our layer never makes.
    static void makeRawDb(const std::string& key, const char* sql)
    {
        fs::create_directories("data");
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(vtl::kUserDatabaseFile, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                  nullptr),
                  SQLITE_OK);
        // An empty key skips keying and leaves a plain, unencrypted file; a failed ASSERT here
        // only returns from this helper.
        if (!key.empty()) {
            ASSERT_EQ(sqlite3_key(db, key.data(), static_cast<int>(key.size())), SQLITE_OK);
        }
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }

    fs::path m_old;
    fs::path m_dir;
    std::optional<std::string> m_savedKey;
};

std::vector<std::optional<std::string>> names(const std::vector<UserRecord>& rs)
{
    std::vector<std::optional<std::string>> out;
    for (const auto& r : rs) out.push_back(r.name);
    return out;
}

TEST_F(UserDatabaseTest, RecordsComeInTableOrderWithNullsKept)
{
    using S = std::optional<std::string>;
    const std::vector<UserRecord> rows = {
        {0, S("zed"), S("")},   {0, std::nullopt, S("x")}, {0, S("amy"), std::nullopt},
        {0, S("陈医生"), S("")}, {0, S("zed"), S("second zed")},
    };
    { makeDb(vtl::kDefaultFixedKey, rows); }

    const TUserDatabase db = TUserDatabase::open(vtl::sessionKeys());
    const auto rs = db.records();
    ASSERT_EQ(rs.size(), rows.size());
    // Null names stay in this list, and a repeated name keeps both rows.
    EXPECT_EQ(names(rs), (std::vector<S>{S("zed"), std::nullopt, S("amy"), S("陈医生"), S("zed")}));
    for (std::size_t i = 0; i < rs.size(); ++i) {
        EXPECT_EQ(rs[i].pwd, rows[i].pwd) << i;
        if (i > 0) {
            // Strictly rising rowids confirm the rows come back in table order.
            EXPECT_LT(rs[i - 1].rowid, rs[i].rowid);
        }
    }
}

TEST_F(UserDatabaseTest, EmptyTableHasNoRecords)
{
    { makeDb(vtl::kDefaultFixedKey); }
    EXPECT_TRUE(TUserDatabase::open(vtl::sessionKeys()).records().empty());
}

TEST_F(UserDatabaseTest, FindByNameIsExactFirstInTableOrder)
{
    using S = std::optional<std::string>;
    // The column is declared case-blind: the lookup must still be exact.
    makeRawDb(vtl::kDefaultFixedKey,
              "CREATE TABLE power (name TEXT COLLATE NOCASE, pwd TEXT);"
              "INSERT INTO power VALUES (NULL, 'n'), ('Bob', 'b1'), ('bob', 'b2'), ('bob', 'b3'), ('', 'e');");
    const TUserDatabase db = TUserDatabase::open(vtl::sessionKeys());

    struct Case {
        const char* name;
        S pwd;
    };
    // Exact bytes decide: "bob" finds b2 not b1, "BOB" and the prefix "bo" find nothing despite
    // NOCASE, and the empty name finds the empty-string row, not the NULL one.
    const Case cases[] = {{"bob", S("b2")}, {"Bob", S("b1")}, {"BOB", std::nullopt},
                          {"bo", std::nullopt}, {"", S("e")}};
    for (const Case& c : cases) {
        const auto r = db.findByName(c.name);
        // A missing record and one with a null pwd both come out as nullopt here, and no case
        // needs them told apart.
        EXPECT_EQ(r ? r->pwd : std::nullopt, c.pwd) << c.name;
    }
}

TEST_F(UserDatabaseTest, StoredPasswordIsWrittenToItsRecordAndKept)
{
    using S = std::optional<std::string>;
    std::int64_t target = 0;
    {
        TUserDatabase db = makeDb(vtl::kDefaultFixedKey, {{0, S("a"), S("")}, {0, S("b"), std::nullopt}});
        target = db.records()[1].rowid;
        db.setStoredPassword(target, "new");
        // A rowid past the table throws DatabaseError instead of updating nothing.
        EXPECT_THROW(db.setStoredPassword(target + 100, "x"), vtl::DatabaseError);
    }
    const TUserDatabase db = TUserDatabase::open(vtl::sessionKeys());
    const auto rs = db.records();
    ASSERT_EQ(rs.size(), 2u);
    EXPECT_EQ(rs[0].pwd, S(""));
    EXPECT_EQ(rs[1].pwd, S("new"));
    EXPECT_EQ(db.record(target)->name, S("b"));
    EXPECT_FALSE(db.record(target + 100));
}

TEST_F(UserDatabaseTest, SessionKeysOpenInOrder)
{
    struct Case {
        const char* env;  // nullptr: unset
        const char* dbKey;
        bool opens;
    };
    const Case cases[] = {
        {nullptr, "qmarv7351", true},      // the default fixed key
        {nullptr, "vistranel.hlp", true},  // the help-file name, tried second
        {"", "qmarv7351", true},           // empty counts as unset
        {"s3cret-key", "s3cret-key", true},
        {"s3cret-key", "qmarv7351", false},  // the setting replaces the default
        {"s3cret-key", "vistranel.hlp", true},
    };
    // Each case rebuilds data/ under one key, then sets or clears the override: unset or empty
    // tries the default key and then the help-file name, while a set value replaces the default
    // but still falls back to the help-file name.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.env ? c.env : "(unset)") + " / " + c.dbKey);
        fs::remove_all("data");
        { makeDb(c.dbKey, {{0, std::string("u"), std::nullopt}}); }
        if (c.env) ::setenv(vtl::kFixedKeyVariable, c.env, 1);
        else ::unsetenv(vtl::kFixedKeyVariable);
        if (c.opens) {
            EXPECT_EQ(TUserDatabase::open(vtl::sessionKeys()).records().size(), 1u);
        } else {
            try {
                TUserDatabase::open(vtl::sessionKeys());
                ADD_FAILURE() << "opened with the wrong keys";
            } catch (const vtl::DatabaseError& e) {
                const std::string msg = e.what();
                EXPECT_NE(msg.find("not a database"), std::string::npos) << msg;
                // The error text must not contain any of the keys that were tried.
                for (const std::string& k : vtl::sessionKeys()) EXPECT_EQ(msg.find(k), std::string::npos);
            }
        }
    }
}

TEST_F(UserDatabaseTest, OpenFailsWithAClearMessage)
{
    struct Case {
        const char* what;
        std::function<void()> setUp;
        const char* message;
    };
    // A folder at the file's path gives the engine's own open error; a plain file with the right
    // table, or 4096 repeated bytes, fails key checking with "not a database".
    const std::vector<Case> cases = {
        {"no data folder", [] {}, "the folder \"data\" does not exist"},
        {"no database file", [] { fs::create_directories("data"); }, "the file does not exist"},
        {"a folder in its place", [] { fs::create_directories(vtl::kUserDatabaseFile); },
         "unable to open database file"},
        {"no table", [] { makeRawDb(vtl::kDefaultFixedKey, "CREATE TABLE other (name TEXT);"); },
         "no such table: power"},
        {"no pwd field", [] { makeRawDb(vtl::kDefaultFixedKey, "CREATE TABLE power (name TEXT);"); },
         "no such column: pwd"},
        {"unencrypted file", [] { makeRawDb("", "CREATE TABLE power (name TEXT, pwd TEXT);"); },
         "not a database"},
        {"garbage",
         [] {
             fs::create_directories("data");
             std::ofstream(vtl::kUserDatabaseFile, std::ios::binary) << std::string(4096, '\x5a');
         },
         "not a database"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all("data");
        c.setUp();
        try {
            TUserDatabase::open(vtl::sessionKeys());
            ADD_FAILURE() << "opened";
        } catch (const vtl::DatabaseError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // A failed open must not leave a new empty database behind.
    fs::remove_all("data");
    fs::create_directories("data");
    EXPECT_THROW(TUserDatabase::open(vtl::sessionKeys()), vtl::DatabaseError);
    EXPECT_FALSE(fs::exists(vtl::kUserDatabaseFile));
}

TEST_F(UserDatabaseTest, CreateRefusesAnExistingFileAndAnEmptyKey)
{
    fs::create_directories("data");
    std::ofstream(vtl::kUserDatabaseFile) << "keep me";
    // create refuses to overwrite, and the existing text reads back unchanged; an empty key is
    // refused before any file is made.
    EXPECT_THROW(TUserDatabase::create(vtl::kDefaultFixedKey, vtl::kUserDatabaseFile), vtl::DatabaseError);
    std::ifstream in(vtl::kUserDatabaseFile);
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "keep me");
    EXPECT_THROW(TUserDatabase::create("", "data/other.db"), vtl::DatabaseError);
    EXPECT_FALSE(fs::exists("data/other.db"));
}

TEST(PasswordHash, MatchesTheStandardKdf)
{
    // PBKDF2-HMAC-SHA256 of "passwordPASSWORDpassword" with the salt below,
    // 4096 iterations: the first 32 bytes of the published test vector.
    const std::string salt = "saltSALTsaltSALTsaltSALTsaltSALTsalt";
    // Lowercase hex, two digits per byte, high nibble first, the form the stored salt takes.
    std::string saltHex;
    for (unsigned char ch : salt) {
        saltHex += "0123456789abcdef"[ch >> 4];
        saltHex += "0123456789abcdef"[ch & 15];
    }
    const std::string stored = "pbkdf2-sha256$4096$" + saltHex +
                               "$348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1";
    EXPECT_TRUE(vtl::verifyPassword("passwordPASSWORDpassword", stored));
    // Changing only the last character's case must fail.
    EXPECT_FALSE(vtl::verifyPassword("passwordPASSWORDpassworD", stored));
}

TEST(PasswordHash, HashesAreSaltedAndVerify)
{
    const std::string a = vtl::hashPassword("Geheim 密码", kTestIterations);
    const std::string b = vtl::hashPassword("Geheim 密码", kTestIterations);
    EXPECT_NE(a, b);  // a fresh salt each time
    EXPECT_EQ(a.rfind("pbkdf2-sha256$1000$", 0), 0u) << a;
    EXPECT_EQ(a.find("Geheim"), std::string::npos);
    for (const std::string& h : {a, b}) {
        EXPECT_TRUE(vtl::isPasswordHash(h));
        EXPECT_TRUE(vtl::verifyPassword("Geheim 密码", h));
        EXPECT_FALSE(vtl::verifyPassword("geheim 密码", h));
        // An empty entry does not verify against a non-empty password's hash.
        EXPECT_FALSE(vtl::verifyPassword("", h));
    }
    // An empty password still hashes and verifies; a single space does not match it.
    const std::string empty = vtl::hashPassword("", kTestIterations);
    EXPECT_TRUE(vtl::verifyPassword("", empty));
    EXPECT_FALSE(vtl::verifyPassword(" ", empty));

    // Without a count the default kPasswordIterations goes into the prefix; zero iterations throws
    // instead of hashing.
    const std::string standard = vtl::hashPassword("pw");
    EXPECT_EQ(standard.rfind("pbkdf2-sha256$" + std::to_string(vtl::kPasswordIterations) + "$", 0), 0u);
    EXPECT_THROW(vtl::hashPassword("pw", 0), std::invalid_argument);
}

TEST(PasswordHash, MalformedStoredValuesNeverMatch)
{
    const std::string good = vtl::hashPassword("pw", kTestIterations);
    // The algorithm name ends with a $ at index 13, so searching from 15 skips it and finds the $
    // after the count, index 18 for "1000", putting the salt at 19; the salt is 32 hex digits (16
    // bytes) plus a $, so the hash starts 33 past it.
    const std::size_t saltAt = good.find('$', 15) + 1;
    const std::string salt = good.substr(saltAt, 32);
    const std::string hash = good.substr(saltAt + 33);
    const std::string cases[] = {
        "",
        "pw",  // the clear text itself
        "pbkdf2-sha1$1000$" + salt + "$" + hash,
        "pbkdf2-sha256$0$" + salt + "$" + hash,
        "pbkdf2-sha256$01000$" + salt + "$" + hash,
        "pbkdf2-sha256$-1000$" + salt + "$" + hash,
        "pbkdf2-sha256$1000x$" + salt + "$" + hash,
        "pbkdf2-sha256$99999999999$" + salt + "$" + hash,
        "pbkdf2-sha256$" + std::to_string(vtl::kMaxPasswordIterations + 1) + "$" + salt + "$" + hash,
        "pbkdf2-sha256$1000$" + salt.substr(0, 14) + "$" + hash,  // 7-byte salt
        "pbkdf2-sha256$1000$" + salt.substr(1) + "$" + hash,      // odd hex
        "pbkdf2-sha256$1000$" + salt + "$" + hash.substr(2),
        "pbkdf2-sha256$1000$" + salt + "$" + hash + "00",
        "pbkdf2-sha256$1000$" + salt + "$" + hash + "$",
        "pbkdf2-sha256$1000$" + salt + "$" + hash.substr(0, 62) + "zz",
        "pbkdf2-sha256$1000$" + salt + hash,
    };
    ASSERT_TRUE(vtl::verifyPassword("pw", good));
    // Apart from the empty and clear-text cases, each variant changes one part of good: algorithm,
    // a zero, zero-padded, signed, suffixed, overflowing or over-limit count, a short or
    // odd-length salt, a short, long or non-hex hash, an extra or missing separator; every one
    // must fail both checks.
    for (const std::string& c : cases) {
        EXPECT_FALSE(vtl::isPasswordHash(c)) << c;
        EXPECT_FALSE(vtl::verifyPassword("pw", c)) << c;
    }
}


// Runs the tool in the current directory; returns its exit status.
int runMakeDb(const std::string& args, const std::string& env = "", const std::string& input = "")
{
    // env is prefixed as shell assignments and input goes through printf, so each \\n written in a
    // test becomes a newline for the tool; output is discarded, and a status that is not a normal
    // exit gives -1.
    std::string cmd = env + " \"" VTL_MAKEDB "\" " + args + " >/dev/null 2>&1";
    cmd = "printf '" + input + "' | " + cmd;
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string fileBytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> dataFolder()
{
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator("data")) out.push_back(e.path().filename().string());
    // Sorted so comparisons do not depend on directory order.
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(UserDatabaseTest, MakeDbToolMakesAKeyedDatabaseWithHashedUsers)
{
    using S = std::optional<std::string>;
    // ann's password on the command line (still taken), bob's line empty (none),
    // 陈's and dan's from the following lines of standard input.
    ASSERT_EQ(runMakeDb("--iterations 1000 --add-user ann 'ann pw' --add-user bob --add-user 陈 - --add-user dan", "",
                        "\\nstdin-pw\\ndan pw\\n"), 0);
    EXPECT_EQ(dataFolder(), std::vector<std::string>{"comm.db"});  // no leftovers
    const TUserDatabase db = TUserDatabase::open(vtl::sessionKeys());
    const auto rs = db.records();
    ASSERT_EQ(rs.size(), 4u);
    EXPECT_EQ(names(rs), (std::vector<S>{S("ann"), S("bob"), S("陈"), S("dan")}));
    EXPECT_EQ(rs[0].pwd.value_or("").rfind("pbkdf2-sha256$1000$", 0), 0u);
    EXPECT_TRUE(vtl::verifyPassword("ann pw", rs[0].pwd.value_or("")));
    // The empty first input line stores an empty string for bob, not a hash.
    EXPECT_EQ(rs[1].pwd, S(""));
    EXPECT_TRUE(vtl::verifyPassword("stdin-pw", rs[2].pwd.value_or("")));
    EXPECT_TRUE(vtl::verifyPassword("dan pw", rs[3].pwd.value_or("")));
    // The setting's key is the one used.
    ::setenv(vtl::kFixedKeyVariable, "other", 1);
    EXPECT_THROW(TUserDatabase::open({vtl::fixedSessionKey()}), vtl::DatabaseError);
}

TEST_F(UserDatabaseTest, MakeDbToolKeysWithTheSetting)
{
    // The key is set only in the tool's shell; this process still has it unset, so open fails
    // until the same value is set here.
    ASSERT_EQ(runMakeDb("", "VISTRANEL_DB_KEY='k 2'"), 0);
    EXPECT_THROW(TUserDatabase::open(vtl::sessionKeys()), vtl::DatabaseError);
    ::setenv(vtl::kFixedKeyVariable, "k 2", 1);
    EXPECT_TRUE(TUserDatabase::open(vtl::sessionKeys()).records().empty());
}

TEST_F(UserDatabaseTest, MakeDbToolKeepsAnExistingDatabaseUnlessForced)
{
    ASSERT_EQ(runMakeDb("--add-user first"), 0);
    const std::string before = fileBytes(vtl::kUserDatabaseFile);
    // Exit 1 without --force, with the file byte-for-byte unchanged and no extra files.
    EXPECT_EQ(runMakeDb("--add-user second"), 1);
    EXPECT_EQ(fileBytes(vtl::kUserDatabaseFile), before);
    EXPECT_EQ(dataFolder(), std::vector<std::string>{"comm.db"});

    // A leftover journal belongs to the replaced file; sqlite would replay it into the new one.
    std::ofstream(std::string(vtl::kUserDatabaseFile) + "-journal") << std::string(2048, 'j');
    EXPECT_EQ(runMakeDb("--force --add-user second"), 0);
    EXPECT_EQ(dataFolder(), std::vector<std::string>{"comm.db"});
    const auto rs = TUserDatabase::open(vtl::sessionKeys()).records();
    ASSERT_EQ(rs.size(), 1u);
    EXPECT_EQ(rs[0].name, std::optional<std::string>("second"));
}

TEST_F(UserDatabaseTest, MakeDbToolRefusesBadArguments)
{
    // Each bad list exits 2 before anything is made, so data/ never appears: a missing name, an
    // unknown option, a count of 999, a non-integer or missing count, a repeated user, an empty
    // name, a stray argument.
    const char* cases[] = {"--add-user",       "--bogus",
                           "--iterations 999", "--iterations 1e4",
                           "--iterations",     "--add-user ann --add-user ann",
                           "--add-user ''",
                           "extra"};
    for (const char* args : cases) {
        EXPECT_EQ(runMakeDb(args, "", "pw\\n"), 2) << args;
        EXPECT_FALSE(fs::exists("data")) << args;
    }
    // A file where the folder should be: a clear failure, the file untouched.
    std::ofstream("data") << "not a folder";
    EXPECT_EQ(runMakeDb(""), 1);
    EXPECT_EQ(fileBytes("data"), "not a folder");
}

}  // namespace
