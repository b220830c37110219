/*
 * Picks the per-user data and cache folders from environment variables, falling back to the home
 * folder, and decides whether the program runs from an installed layout. On first start
 * enterUserFolder makes the data folder current and creates an empty user database keyed with the
 * fixed key. parseCommandLine turns file arguments into absolute paths against the current folder,
 * so it must run before enterUserFolder changes that folder.
 */
#include "app/UserFolders.h"

#include <QDir>
#include <QFileInfo>
#include <pwd.h>
#include <unistd.h>

#include "app/UserDatabase.h"

#ifndef VTL_DATA_FROM_BIN
// Path from the program's folder to the data folder, replaceable at build time; runsInstalled
// appends vistranel/help to it.
#define VTL_DATA_FROM_BIN "../share"
#endif

namespace vtl::app {

namespace {

// An absolute value of the variable, or empty: relative ones are invalid in the XDG rules.
QString absoluteEnv(const char* name) {
    const QString v = qEnvironmentVariable(name);
    return QDir::isAbsolutePath(v) ? QDir::cleanPath(v) : QString();
}

QString homeFolder() {
    QString home = absoluteEnv("HOME");
    // Falls back to the password database entry for the real user when HOME is unset or relative;
    // empty when that has no folder either.
    if (home.isEmpty())
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) home = QString::fromLocal8Bit(pw->pw_dir);
    return home;
}

}  // namespace

QString userDataFolder() {
    // VISTRANEL_HOME is used as given, with no vistranel folder appended.
    if (QString v = absoluteEnv("VISTRANEL_HOME"); !v.isEmpty()) return v;
    if (QString v = absoluteEnv("XDG_DATA_HOME"); !v.isEmpty()) return v + QStringLiteral("/vistranel");
    return homeFolder() + QStringLiteral("/.local/share/vistranel");
}

QString userCacheFolder() {
    if (QString v = absoluteEnv("XDG_CACHE_HOME"); !v.isEmpty()) return v + QStringLiteral("/vistranel");
    return homeFolder() + QStringLiteral("/.cache/vistranel");
}

bool runsInstalled(const QString& programFolder) {
    // With the default, a program folder "/usr/bin" counts as installed when
    // "/usr/bin/../share/vistranel/help" is a folder.
    return QFileInfo(programFolder + QStringLiteral("/" VTL_DATA_FROM_BIN "/vistranel/help")).isDir();
}

QString programFolder(const QString& programFolder) {
    if (!runsInstalled(programFolder)) return QDir(programFolder).absolutePath() + QLatin1Char('/');
    const QString cache = userCacheFolder();
    // A cache folder that cannot be made is left to the DICOM reader, which says so when it needs it.
    QDir().mkpath(cache);
    return cache + QLatin1Char('/');
}

QString enterUserFolder(const QString& dataFolder) {
    // A data/comm.db under the current folder wins, and the current folder stays as it is.
    if (QFileInfo::exists(QString::fromLatin1(vtl::kUserDatabaseFile))) return {};
    if (!QDir().mkpath(dataFolder + QLatin1Char('/') + QString::fromLatin1(vtl::kUserDataDir)))
        return QStringLiteral("无法建立文件夹 %1").arg(dataFolder);
    if (!QDir::setCurrent(dataFolder)) return QStringLiteral("无法进入文件夹 %1").arg(dataFolder);
    // Checked again after moving, so a database made on an earlier start is kept, not recreated.
    if (QFileInfo::exists(QString::fromLatin1(vtl::kUserDatabaseFile))) return {};
    try {
        // Keyed with the fixed key, the first one open tries; the returned handle is closed at
        // once.
        vtl::TUserDatabase::create(vtl::fixedSessionKey(), vtl::kUserDatabaseFile);
    } catch (const std::exception& e) {
        return QStringLiteral("无法建立用户数据库 %1/%2: %3")
            .arg(dataFolder, QString::fromLatin1(vtl::kUserDatabaseFile), QString::fromLocal8Bit(e.what()));
    }
    return {};
}

CommandLine parseCommandLine(const QStringList& arguments) {
    CommandLine out;
    bool options = true;
    // Starts at 1 to skip the program name.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (options && a == QStringLiteral("--")) {
            options = false;
        } else if (options && (a == QStringLiteral("--help") || a == QStringLiteral("-h"))) {
            out.info = QStringLiteral(
                "用法: vistranel [文件]...\n"
                "启动 Vistranel, 并把每个文件作为文档打开, 与 \"&O打开\" 相同.\n"
                "  --help     显示本说明\n"
                "  --version  显示版本\n"
                "  --         其后的参数都是文件名\n");
            return out;
        } else if (options && a == QStringLiteral("--version")) {
            out.info = QStringLiteral("vistranel 1.0.1\n");
            return out;
        } else if (options && a.startsWith(QLatin1Char('-')) && a.size() > 1) {
            out.error = QStringLiteral("vistranel: 未知的选项 %1 (用 --help 查看用法)\n").arg(a);
            return out;
        } else if (!a.isEmpty()) {
            out.files << QDir::cleanPath(QDir::current().absoluteFilePath(a));
        }
    }
    return out;
}

}  // namespace vtl::app
