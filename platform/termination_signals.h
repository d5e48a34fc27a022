// SIGTERM and SIGINT as ordinary events of the main loop. The two signals
// are blocked for the whole process and read from a signalfd, so no code
// runs inside a signal handler and nothing global is needed: the main
// window watches the descriptor and saves what must not be lost.
#pragma once

namespace lumora {

// Call first thing in main, before any thread exists (threads inherit the
// mask). Returns the descriptor to watch, or -1 when it cannot be made (the
// signals then keep their default action).
int OpenTerminationSignalFd();

// Reads one pending signal off the descriptor; returns its number, or 0.
int ReadTerminationSignal(int fd);

// True when a signal waits on the descriptor; it stays there to be read.
// A busy wait that lets no socket notifier run asks this to end early.
bool TerminationSignalPending(int fd);

}  // namespace lumora
