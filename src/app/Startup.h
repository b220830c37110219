#pragma once

// The program's start-up sequence and message loop. `splashMillis` is the
// blocking wait with the splash on screen (3500 in the program).
// Returns the process exit status.
int RunVistranel(int splashMillis = 3500);
