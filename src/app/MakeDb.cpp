// vistranel-makedb: makes the user database data/comm.db under the current
// directory, keyed with the fixed session key (VISTRANEL_DB_KEY or its
// default), with an empty table "power" and optionally some users.

#include "app/UserDatabase.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
// A password line read from standard input longer than this is refused, not truncated.
constexpr std::size_t kMaxPasswordBytes = 4096;

struct NewUser {
    std::string name;
    std::string password;  // empty: no password set
};

// Below this the hash no longer slows a guessing attack in any useful way.
constexpr int kMinIterations = 1000;

struct Options {
    bool force = false;
    int iterations = vtl::kPasswordIterations;
    std::vector<NewUser> users;
};

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

void printUsage(std::ostream& out)
{
    out << "Usage: vistranel-makedb [--force] [--iterations N] [--add-user NAME]...\n"
           "Makes the user database " << vtl::kUserDatabaseFile
        << " under the current directory (creating the folder \"" << vtl::kUserDataDir
        << "\"),\nkeyed with " << vtl::kFixedKeyVariable
        << " (unset or empty: the built-in key), with an empty user table.\n"
           "  --force                 replace an existing database (its users are lost)\n"
           "  --add-user NAME         add a user; the password is read from the next line\n"
           "                          of standard input (asked for, unechoed, on a\n"
           "                          terminal); an empty line or no more input: none.\n"
           "                          A password written after NAME also works, but other\n"
           "                          users of the machine can read it in the process list.\n"
           "  --iterations N          PBKDF2-SHA256 work factor of the password hashes\n"
           "                          (default " << vtl::kPasswordIterations << ", at least " << kMinIterations
        << ")\n"
           "Passwords are stored as salted PBKDF2-SHA256 hashes.\n";
}

// The next line of standard input; at its end, no password. On a terminal the
// user is asked and the typing is not shown.
std::string readPasswordLine(const std::string& user)
{
    const bool terminal = ::isatty(STDIN_FILENO) != 0;
    termios saved{};
    const bool hide = terminal && ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) std::cerr << "Password for " << user << " (empty: none): " << std::flush;
    if (hide) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    const bool got = static_cast<bool>(std::getline(std::cin, line));
    if (hide) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::cerr << "\n";
    }
    if (!got) return {};
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kMaxPasswordBytes) throw UsageError("the password on standard input is too long");
    return line;
}

Options parseArguments(int argc, char** argv)
{
    Options o;
    std::set<std::string> names;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--force") {
            o.force = true;
        } else if (arg == "--iterations") {
            if (i + 1 >= argc) throw UsageError("--iterations needs a number");
            const std::string n = argv[++i];
            const auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), o.iterations);
            if (ec != std::errc() || end != n.data() + n.size() || o.iterations < kMinIterations ||
                o.iterations > vtl::kMaxPasswordIterations)
                throw UsageError("--iterations takes a number from " + std::to_string(kMinIterations) + " to " +
                                 std::to_string(vtl::kMaxPasswordIterations));
        } else if (arg == "--add-user") {
            if (i + 1 >= argc) throw UsageError("--add-user needs a user name");
            NewUser u;
            u.name = argv[++i];
            if (u.name.empty()) throw UsageError("a user name must not be empty");
            if (!names.insert(u.name).second) throw UsageError("the user \"" + u.name + "\" is given twice");
            // A password after the name ("-" standing for standard input) is
            // still taken; by default it comes from standard input, where the
            // process list does not show it.
            if (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0 && std::strcmp(argv[i + 1], "-") != 0) {
                u.password = argv[++i];
                std::cerr << "vistranel-makedb: warning: the password of \"" << u.name
                          << "\" was given on the command line, where other users can see it; "
                             "give it on standard input instead\n";
            } else {
                if (i + 1 < argc && std::strcmp(argv[i + 1], "-") == 0) ++i;
                u.password = readPasswordLine(u.name);
            }
            o.users.push_back(std::move(u));
        } else {
            throw UsageError("unknown argument \"" + arg + "\"");
        }
    }
    return o;
}

void removeQuietly(const fs::path& p)
{
    std::error_code ec;
    fs::remove(p, ec);
}

// sqlite would replay a leftover journal into the new file; it belongs to no
// database once the new one is in place.
void removeCompanions(const fs::path& db)
{
    for (const char* suffix : {"-journal", "-wal", "-shm"}) removeQuietly(db.string() + suffix);
}

// Builds the database beside its final name, then moves it in, so a failure
// never leaves a half-made database or destroys the one that is there.
void makeDatabase(const Options& o)
{
    const fs::path folder = vtl::kUserDataDir;
    const fs::path target = vtl::kUserDatabaseFile;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder))
        throw std::runtime_error("cannot make the folder \"" + folder.string() + "\"" +
                                 (ec ? ": " + ec.message() : std::string()));
    if (fs::exists(fs::symlink_status(target, ec)) && !o.force)
        throw std::runtime_error(target.string() + " already exists; pass --force to replace it");

    const fs::path temp = folder / (".comm.db.new-" + std::to_string(::getpid()));
    removeQuietly(temp);
    removeCompanions(temp);
    try {
        {
            vtl::TUserDatabase db = vtl::TUserDatabase::create(vtl::fixedSessionKey(), temp.string());
            for (const NewUser& u : o.users)
                db.addRecord(u.name,
                             u.password.empty() ? std::string() : vtl::hashPassword(u.password, o.iterations));
        }  // closed here, before it is moved
        if (o.force) {
            if (std::rename(temp.c_str(), target.c_str()) != 0)
                throw std::runtime_error("cannot replace " + target.string() + ": " + std::strerror(errno));
        } else {
            // link() refuses an existing name, so a database made meanwhile survives.
            if (::link(temp.c_str(), target.c_str()) != 0)
                throw std::runtime_error("cannot make " + target.string() + ": " + std::strerror(errno));
            removeQuietly(temp);
        }
        removeCompanions(target);
    } catch (...) {
        removeQuietly(temp);
        removeCompanions(temp);
        throw;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    try {
        for (int i = 1; i < argc; ++i) {
            if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
                printUsage(std::cout);
                return 0;
            }
        }
        options = parseArguments(argc, argv);
    } catch (const UsageError& e) {
        std::cerr << "vistranel-makedb: " << e.what() << "\n";
        printUsage(std::cerr);
        return kExitUsage;
    }
    try {
        makeDatabase(options);
    } catch (const std::exception& e) {
        std::cerr << "vistranel-makedb: " << e.what() << "\n";
        return kExitFailure;
    }
    std::cout << "Made " << vtl::kUserDatabaseFile << " with " << options.users.size() << " user"
              << (options.users.size() == 1 ? "" : "s") << ".\n";
    return 0;
}
