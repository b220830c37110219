#pragma once
// The user database: the table "power" (fields "name" and "pwd") in an
// SQLCipher-encrypted SQLite file, data/comm.db under the current directory.
// Qt-free so that the tool that makes the database and the tests share it.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace vtl {

// A database that cannot be opened, read or written; the text is shown to the
// user as is and never contains a key.
class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where the database lives, relative to the current directory.
inline constexpr const char* kUserDataDir = "data";
inline constexpr const char* kUserDatabaseFile = "data/comm.db";
inline constexpr const char* kUserTable = "power";

// The fixed session key comes from this environment variable; unset or empty
// means kDefaultFixedKey.
inline constexpr const char* kFixedKeyVariable = "VISTRANEL_DB_KEY";
inline constexpr const char* kDefaultFixedKey = "qmarv7351";
// The application's help-file name is the second session key.
inline constexpr const char* kDefaultHelpFileName = "vistranel.hlp";

// The fixed key from the environment (or its default).
std::string fixedSessionKey();
// The keys tried in order: the fixed key, then the help-file name.
std::vector<std::string> sessionKeys(std::string_view helpFileName = kDefaultHelpFileName);

// One record of "power"; null fields are std::nullopt.
struct UserRecord {
    std::int64_t rowid = 0;
    std::optional<std::string> name;
    std::optional<std::string> pwd;
};

class TUserDatabase {
public:
    // Opens an existing database file with the first key that opens it and
    // checks that the table "power" with "name" and "pwd" is there.
    static TUserDatabase open(const std::vector<std::string>& keys,
                              const std::string& path = kUserDatabaseFile);

    // Makes a new database keyed with `key` holding an empty table "power".
    // Refuses when `path` exists. The folder must exist.
    static TUserDatabase create(const std::string& key, const std::string& path);

    TUserDatabase(TUserDatabase&& other) noexcept;
    TUserDatabase& operator=(TUserDatabase&& other) noexcept;
    TUserDatabase(const TUserDatabase&) = delete;
    TUserDatabase& operator=(const TUserDatabase&) = delete;
    ~TUserDatabase();

    // Every record in table (rowid) order.
    std::vector<UserRecord> records() const;
    // The record with this rowid, if it still exists.
    std::optional<UserRecord> record(std::int64_t rowid) const;
    // The first record, in table order, whose name equals `name` exactly.
    std::optional<UserRecord> findByName(std::string_view name) const;
    // Appends a record; `storedPwd` is written as given (a hash or empty).
    std::int64_t addRecord(const std::optional<std::string>& name,
                           const std::optional<std::string>& storedPwd);
    // Replaces the stored "pwd" of a record; throws when the record is gone.
    void setStoredPassword(std::int64_t rowid, const std::string& storedPwd);

    const std::string& path() const { return m_path; }

private:
    TUserDatabase(sqlite3* db, std::string path);
    sqlite3* m_db = nullptr;
    std::string m_path;
};

// Passwords are kept as salted PBKDF2-HMAC-SHA256 hashes, written as
// "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>".
inline constexpr int kPasswordIterations = 600000;  // OWASP's 2023 figure for this KDF
// A stored count above this is refused rather than letting one record stall the check.
inline constexpr int kMaxPasswordIterations = 10000000;

std::string hashPassword(std::string_view password, int iterations = kPasswordIterations);
// True when `stored` is a well-formed hash of `password`. A malformed stored
// value matches nothing, so a password written in the clear never passes.
bool verifyPassword(std::string_view password, std::string_view stored);
// True when `stored` has the form hashPassword writes.
bool isPasswordHash(std::string_view stored);

}  // namespace vtl
