// The program ends as End ends it when it is told to by a signal (SIGTERM from the session or
// kill, SIGINT from a terminal's Ctrl+C, SIGHUP from a closed terminal), so that what it made
// (the tavi --say socket) goes with it. POSIX.
#pragma once

namespace app {

// From here on, each of the three signals makes the event loop quit.
void quitOnSignals();

} // namespace app
