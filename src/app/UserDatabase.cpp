/*
 * Opens, creates, reads and writes an SQLCipher-encrypted SQLite file holding the user table, and
 * makes and checks salted PBKDF2 password strings with OpenSSL. TUserDatabase::open tries each key
 * on its own Connection, probes the first page, then checks the table's columns before handing the
 * handle over, while create keys a new file before its first write. Every query goes through the
 * local Statement wrapper, which turns any engine failure into a DatabaseError through fail, so
 * callers see one exception type naming the path and the engine's text. Stored password strings
 * are split and range-checked by parseHash before derive recomputes the hash for comparison.
 */
#include "app/UserDatabase.h"

// sqlite3_key is only declared for codec builds; SQLCipher is one.
#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

namespace vtl {

namespace {

// Another process (the makedb tool) may hold a write lock for a moment.
constexpr int kBusyTimeoutMs = 2000;

// The first of the four '$'-separated fields that hashPassword writes and parseHash requires
// exactly.
constexpr std::string_view kHashScheme = "pbkdf2-sha256";
// Salt length for new hashes: 16 random bytes, written as 32 hex digits.
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;  // SHA-256 output
// Salts we accept when reading: anything shorter is too weak to trust.
constexpr std::size_t kMinSaltBytes = 8;
// Upper bound on a stored salt (128 hex digits); it also keeps the salt size well inside the int
// that derive passes to OpenSSL.
constexpr std::size_t kMaxSaltBytes = 64;

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// The connection's last error text; a null handle has no error text and is reported as out of
// memory.
std::string engineMessage(sqlite3* db)
{
    const char* msg = db ? sqlite3_errmsg(db) : nullptr;
    return msg ? std::string(msg) : std::string("out of memory");
}

// Every error in this file ends here, so each DatabaseError names the quoted path before the
// cause.
[[noreturn]] void fail(const std::string& path, const std::string& what)
{
    throw DatabaseError("Cannot use the user database " + quoted(path) + ": " + what);
}

// Owns a prepared statement; failures carry the engine's text.
class Statement {
public:
    // Length -1 makes the engine read the SQL up to its terminating null; on failure the message
    // is taken before finalize, which is a harmless no-op on a null statement, and then thrown.
    Statement(sqlite3* db, const std::string& path, const char* sql) : m_db(db), m_path(path)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK) {
            const std::string msg = engineMessage(db);
            sqlite3_finalize(m_stmt);
            fail(path, msg);
        }
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // std::nullopt binds SQL NULL, any other value binds text; SQLITE_TRANSIENT makes the engine
    // take its own copy, so `value` need not outlive the call, and lengths over INT_MAX are
    // refused because the binding takes an int.
    void bindText(int index, const std::optional<std::string>& value)
    {
        int rc;
        if (!value) {
            rc = sqlite3_bind_null(m_stmt, index);
        } else {
            if (value->size() > static_cast<std::size_t>(INT_MAX))
                fail(m_path, "a text is too long to store");
            rc = sqlite3_bind_text(m_stmt, index, value->data(), static_cast<int>(value->size()),
                                   SQLITE_TRANSIENT);
        }
        check(rc);
    }
    void bindInt64(int index, std::int64_t value) { check(sqlite3_bind_int64(m_stmt, index, value)); }

    // True while rows come; false when done.
    bool step()
    {
        // Any result other than a row or done, such as a lock that outlasts the busy timeout,
        // throws with the engine's text.
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        fail(m_path, engineMessage(m_db));
    }

    // SQL NULL gives std::nullopt; the text is fetched before its byte count, the order the engine
    // requires, and the count keeps embedded null bytes; a null pointer for a non-null column
    // becomes an empty string.
    std::optional<std::string> text(int column) const
    {
        if (sqlite3_column_type(m_stmt, column) == SQLITE_NULL) return std::nullopt;
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        const int n = sqlite3_column_bytes(m_stmt, column);
        if (!p) return std::string();
        return std::string(p, static_cast<std::size_t>(n));
    }
    std::int64_t int64(int column) const { return sqlite3_column_int64(m_stmt, column); }

    // Relies on the column order rowid, name, pwd that every SELECT in this file uses.
    UserRecord userRecord() const { return UserRecord{int64(0), text(1), text(2)}; }

private:
    void check(int rc)
    {
        if (rc != SQLITE_OK) fail(m_path, engineMessage(m_db));
    }
    sqlite3* m_db;
    // Held by reference, so a Statement must not outlive the string it was given; every caller
    // passes the owning object's path or a parameter of the enclosing call.
    const std::string& m_path;
    sqlite3_stmt* m_stmt = nullptr;
};

// Closes a connection unless released to a TUserDatabase.
struct Connection {
    sqlite3* db = nullptr;
    // sqlite3_close on a null handle does nothing, so a released or never-opened Connection closes
    // nothing.
    ~Connection() { sqlite3_close(db); }
    sqlite3* release() { return std::exchange(db, nullptr); }
};

// Called directly after sqlite3_open_v2 in both open and create, before any statement touches the
// file's pages.
void applyKey(Connection& c, const std::string& path, const std::string& key)
{
    if (key.size() > static_cast<std::size_t>(INT_MAX)) fail(path, "a session key is too long");
    if (sqlite3_key(c.db, key.data(), static_cast<int>(key.size())) != SQLITE_OK)
        fail(path, engineMessage(c.db));
}

// The key is only checked when the first page is read.
int probe(sqlite3* db)
{
    // open treats SQLITE_NOTADB from this read as a key that does not fit and moves on to the next
    // key.
    return sqlite3_exec(db, "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr);
}

// Masks to the low four bits, so a caller can pass a whole byte or its shifted high half.
char hexDigit(unsigned v) { return "0123456789abcdef"[v & 15u]; }

// Lower-case, high nibble first: byte 0xA7 becomes "a7", so n bytes give 2n characters.
std::string toHex(const unsigned char* p, std::size_t n)
{
    std::string s;
    s.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        s += hexDigit(p[i] >> 4);
        s += hexDigit(p[i]);
    }
    return s;
}

// Accepts both cases, so hex written in upper case still parses; -1 marks any other character.
int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Odd lengths and any non-hex character give std::nullopt; an empty string gives an empty vector,
// which the salt and hash size checks then reject.
std::optional<std::vector<unsigned char>> fromHex(std::string_view s)
{
    if (s.size() % 2 != 0) return std::nullopt;
    std::vector<unsigned char> out(s.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const int hi = hexValue(s[2 * i]);
        const int lo = hexValue(s[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out[i] = static_cast<unsigned char>(hi * 16 + lo);
    }
    return out;
}

// The fields of a stored password string once parseHash has checked them.
struct ParsedHash {
    int iterations = 0;
    std::vector<unsigned char> salt;
    std::vector<unsigned char> hash;
};

// Splits `stored` into exactly four parts: the first three end at the next '$', the last runs to
// the end and must hold none, so "pbkdf2-sha256$600000$<32 hex>$<64 hex>" parses while a fifth
// field or a missing one gives std::nullopt.
std::optional<ParsedHash> parseHash(std::string_view stored)
{
    std::array<std::string_view, 4> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::size_t end = i + 1 < parts.size() ? stored.find('$', start) : stored.size();
        if (end == std::string_view::npos) return std::nullopt;
        parts[i] = stored.substr(start, end - start);
        start = end + 1;
    }
    if (parts[0] != kHashScheme || parts[3].find('$') != std::string_view::npos) return std::nullopt;

    ParsedHash h;
    const char* first = parts[1].data();
    const char* last = first + parts[1].size();
    // Refuses an empty count and leading zeros such as "0600000", which from_chars alone would
    // accept.
    if (parts[1].empty() || parts[1].front() == '0') return std::nullopt;
    // from_chars also accepts a minus sign, which the range check below catches; overflow or
    // trailing characters such as "600000x" are refused here.
    const auto [ptr, ec] = std::from_chars(first, last, h.iterations);
    if (ec != std::errc() || ptr != last) return std::nullopt;
    if (h.iterations < 1 || h.iterations > kMaxPasswordIterations) return std::nullopt;

    auto salt = fromHex(parts[2]);
    auto hash = fromHex(parts[3]);
    if (!salt || !hash) return std::nullopt;
    // Salt of 8 to 64 bytes (16 to 128 hex digits); the hash must be exactly the 32 bytes derive
    // writes, so CRYPTO_memcmp later compares equal lengths.
    if (salt->size() < kMinSaltBytes || salt->size() > kMaxSaltBytes) return std::nullopt;
    if (hash->size() != kHashBytes) return std::nullopt;
    h.salt = std::move(*salt);
    h.hash = std::move(*hash);
    return h;
}

// Writes kHashBytes bytes to `out`; false when the password is too long for OpenSSL's int length
// or PKCS5_PBKDF2_HMAC does not return 1.
bool derive(std::string_view password, const std::vector<unsigned char>& salt, int iterations,
            unsigned char* out)
{
    if (password.size() > static_cast<std::size_t>(INT_MAX)) return false;
    return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                             static_cast<int>(salt.size()), iterations, EVP_sha256(),
                             static_cast<int>(kHashBytes), out) == 1;
}

}  // namespace

// Read on each call, so a change to the environment takes effect on the next open.
std::string fixedSessionKey()
{
    const char* value = std::getenv(kFixedKeyVariable);
    if (!value || !*value) return kDefaultFixedKey;
    return value;
}

// open tries these in this order, so the fixed key is used whenever it fits.
std::vector<std::string> sessionKeys(std::string_view helpFileName)
{
    return {fixedSessionKey(), std::string(helpFileName)};
}

TUserDatabase::TUserDatabase(sqlite3* db, std::string path) : m_db(db), m_path(std::move(path)) {}

// The moved-from object keeps a null handle, which its destructor then closes as a no-op.
TUserDatabase::TUserDatabase(TUserDatabase&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_path(std::move(other.m_path))
{
}

TUserDatabase& TUserDatabase::operator=(TUserDatabase&& other) noexcept
{
    // The self-move check keeps the handle from being closed and then kept; otherwise the current
    // handle is closed before the other's is taken.
    if (this != &other) {
        sqlite3_close(m_db);
        m_db = std::exchange(other.m_db, nullptr);
        m_path = std::move(other.m_path);
    }
    return *this;
}

TUserDatabase::~TUserDatabase() { sqlite3_close(m_db); }

TUserDatabase TUserDatabase::open(const std::vector<std::string>& keys, const std::string& path)
{
    namespace fs = std::filesystem;
    // ec keeps the filesystem checks from throwing; an error while checking counts as missing.
    std::error_code ec;
    const fs::path file(path);
    const fs::path folder = file.parent_path();
    // sqlite's own "unable to open database file" does not say which part is missing.
    if (!folder.empty() && !fs::is_directory(folder, ec))
        fail(path, "the folder " + quoted(folder.string()) + " does not exist in the current directory");
    if (!fs::exists(file, ec)) fail(path, "the file does not exist");

    // Stays this text only when `keys` is empty or holds only empty strings.
    std::string lastError = "no session key was given";
    for (const std::string& key : keys) {
        // An empty key would open an unencrypted file; the user table is never one.
        if (key.empty()) continue;
        // A fresh connection per key; one whose key failed is closed by Connection's destructor
        // when the loop moves on or fail throws.
        Connection c;
        // No CREATE flag: a missing file must be an error, not a new empty database.
        if (sqlite3_open_v2(path.c_str(), &c.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            fail(path, engineMessage(c.db));
        // Set before the probe so a brief lock held by another process is waited out instead of
        // ending the open.
        sqlite3_busy_timeout(c.db, kBusyTimeoutMs);
        applyKey(c, path, key);
        const int rc = probe(c.db);
        if (rc == SQLITE_OK) {
            // Ownership moves to result first, so if the column check below throws, result's
            // destructor closes the handle.
            TUserDatabase result(c.release(), path);
            {
                // Fails with the engine's text when the table or a field is missing.
                Statement check(result.m_db, result.m_path, "SELECT rowid, name, pwd FROM power LIMIT 0");
                // LIMIT 0 returns no row, so step only has to finish without error; the inner
                // scope finalizes the statement before result is returned.
                check.step();
            }
            return result;
        }
        lastError = engineMessage(c.db);
        // Only a key that does not fit is worth another try; anything else is final.
        if (rc != SQLITE_NOTADB) fail(path, lastError);
    }
    // Reached only when each non-empty key gave SQLITE_NOTADB or no key was tried; lastError holds
    // the last engine message.
    fail(path, lastError + " (none of the session keys opens it)");
}

TUserDatabase TUserDatabase::create(const std::string& key, const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (key.empty()) fail(path, "an empty key would leave the database unencrypted");
    // symlink_status counts a symbolic link, even a dangling one, as existing.
    if (fs::exists(fs::symlink_status(path, ec))) fail(path, "the file already exists");

    Connection c;
    if (sqlite3_open_v2(path.c_str(), &c.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK)
        fail(path, engineMessage(c.db));
    // Keyed before CREATE TABLE, the first write, so the new file is encrypted from its first
    // page.
    applyKey(c, path, key);
    // No key column is declared: records use the implicit rowid, which addRecord returns and
    // record and setStoredPassword look up.
    if (sqlite3_exec(c.db, "CREATE TABLE power (name TEXT, pwd TEXT);", nullptr, nullptr,
                     nullptr) != SQLITE_OK)
        fail(path, engineMessage(c.db));
    return TUserDatabase(c.release(), path);
}

std::vector<UserRecord> TUserDatabase::records() const
{
    Statement s(m_db, m_path, "SELECT rowid, name, pwd FROM power ORDER BY rowid");
    std::vector<UserRecord> out;
    while (s.step()) out.push_back(s.userRecord());
    return out;
}

std::optional<UserRecord> TUserDatabase::record(std::int64_t rowid) const
{
    Statement s(m_db, m_path, "SELECT rowid, name, pwd FROM power WHERE rowid = ?1");
    s.bindInt64(1, rowid);
    if (!s.step()) return std::nullopt;
    return s.userRecord();
}

std::optional<UserRecord> TUserDatabase::findByName(std::string_view name) const
{
    // Compared here, byte for byte, so a column collation cannot make it case-blind.
    Statement s(m_db, m_path, "SELECT rowid, name, pwd FROM power ORDER BY rowid");
    // Rows are read in rowid order until the first match, so the earliest of duplicate names is
    // returned; null names never match.
    while (s.step()) {
        UserRecord r = s.userRecord();
        if (r.name && *r.name == name) return r;
    }
    return std::nullopt;
}

std::int64_t TUserDatabase::addRecord(const std::optional<std::string>& name,
                                      const std::optional<std::string>& storedPwd)
{
    // Either value may be std::nullopt and is then stored as SQL NULL.
    Statement s(m_db, m_path, "INSERT INTO power (name, pwd) VALUES (?1, ?2)");
    s.bindText(1, name);
    s.bindText(2, storedPwd);
    // An INSERT yields no row, so step returns false; a failure throws before the rowid is read.
    s.step();
    // The rowid of this insert, provided no other insert runs on the same connection in between.
    return sqlite3_last_insert_rowid(m_db);
}

void TUserDatabase::setStoredPassword(std::int64_t rowid, const std::string& storedPwd)
{
    Statement s(m_db, m_path, "UPDATE power SET pwd = ?1 WHERE rowid = ?2");
    s.bindText(1, storedPwd);
    s.bindInt64(2, rowid);
    s.step();
    // sqlite3_changes counts the rows this UPDATE touched; 0 means no record has this rowid, and
    // rowids are unique so more than 1 cannot occur.
    if (sqlite3_changes(m_db) != 1) fail(m_path, "the user record no longer exists");
}

std::string hashPassword(std::string_view password, int iterations)
{
    if (iterations < 1 || iterations > kMaxPasswordIterations)
        throw std::invalid_argument("password hash iterations out of range");
    // A new random salt on every call, so hashing one password twice gives two different strings
    // that both verify.
    std::vector<unsigned char> salt(kSaltBytes);
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1)
        throw DatabaseError("No random source is available for a password salt");
    std::array<unsigned char, kHashBytes> hash{};
    if (!derive(password, salt, iterations, hash.data()))
        throw DatabaseError("The password could not be hashed");
    // With the default count the result is the 13-character scheme, "$600000$", 32 hex digits, "$"
    // and 64 hex digits: 118 characters in all.
    return std::string(kHashScheme) + "$" + std::to_string(iterations) + "$" +
           toHex(salt.data(), salt.size()) + "$" + toHex(hash.data(), hash.size());
}

// Checks only the form; it says nothing about which password the string holds.
bool isPasswordHash(std::string_view stored) { return parseHash(stored).has_value(); }

bool verifyPassword(std::string_view password, std::string_view stored)
{
    // The iteration count and salt come from the stored string, so strings written with other
    // counts still verify.
    const auto parsed = parseHash(stored);
    if (!parsed) return false;
    std::array<unsigned char, kHashBytes> hash{};
    if (!derive(password, parsed->salt, parsed->iterations, hash.data())) return false;
    // Constant time, so the comparison does not leak how much of the hash matched.
    return CRYPTO_memcmp(hash.data(), parsed->hash.data(), kHashBytes) == 0;
}

}  // namespace vtl
