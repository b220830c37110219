#pragma once
#include <QStringList>

namespace vtl {

class TMainForm;

// The program's start-up sequence and message loop. `splashMillis` is the
// blocking wait with the splash on screen (3500 in the program). `files`, the
// command line's, open as documents once the message loop runs, in order, as
// File > Open opens them. Returns the process exit status.
int RunVistranel(int splashMillis = 3500, const QStringList& files = {});

// Opens each file as File > Open would; a failure is reported and the next one still opens.
void openStartupFiles(TMainForm* form, const QStringList& files);

// The setting RequireLogin in ~/.config/Vistranel/vistranel.conf: when on,
// start-up shows the login form before the main window and ends the program
// unless the user passes it. Off when absent, empty, "false", "0", "no" or
// "off" (any letter case); any other value turns it on, so a mistyped value
// errs on the side of asking.
bool loginRequired();
// The "Threads" setting: the threads the picture operations may use; 0 (the
// default, also for a value that is not a positive number) means every core.
int threadSetting();

}  // namespace vtl
