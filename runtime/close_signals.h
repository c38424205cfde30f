#pragma once
// Logout and system shut-down end a program with SIGTERM, a closed terminal with SIGHUP, Ctrl+C
// with SIGINT. The stations take each as a normal close: their shut-down runs and their
// registry row goes, so the store never hands an event to a program that is gone.

namespace runtime {

// From now on SIGTERM, SIGHUP and SIGINT end every event loop of the program, the open boxes'
// included, instead of the process: the code after the main screen's loop then runs as after
// any other close. Needs the application object; later calls do nothing.
void close_on_termination_signals();

} // namespace runtime
