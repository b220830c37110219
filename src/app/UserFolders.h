#pragma once
#include <QString>
#include <QStringList>

// Where the program keeps the user's files: the XDG base directories, never
// the folder it is installed in.
namespace vtl::app {

// $VISTRANEL_HOME; else $XDG_DATA_HOME/vistranel; else ~/.local/share/vistranel.
// Relative values are ignored, as the XDG rules ask. No trailing '/'.
QString userDataFolder();
// $XDG_CACHE_HOME/vistranel, else ~/.cache/vistranel. No trailing '/'.
QString userCacheFolder();

// True when the program file lies in an installed layout: a bin folder whose
// data folder holds share/vistranel (the installed help).
bool runsInstalled(const QString& programFolder);
// ProgramDir, with a trailing '/': the program's folder when it runs from the
// build tree; the user's cache folder, made when missing, when it runs installed.
QString programFolder(const QString& programFolder);

// Makes `folder` the current one for the user database: the current folder
// when it holds data/comm.db already (as scripts/run.sh arranges); otherwise
// `dataFolder`, made with an empty user database (no users) on the first start.
// Returns an error text, empty on success.
QString enterUserFolder(const QString& dataFolder);

// The command line's file names, absolute (against the current folder, which
// enterUserFolder changes). `--` ends the options. Sets `error` on an unknown
// option; `--help` and `--version` set `info` to the text to print.
struct CommandLine {
    QStringList files;
    QString info;   // text to print and exit 0
    QString error;  // text to print and exit 1
};
CommandLine parseCommandLine(const QStringList& arguments);

}  // namespace vtl::app
