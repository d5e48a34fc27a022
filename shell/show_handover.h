// A second start of lmr32 that names a show (a double click in the file
// manager while Lumora runs) hands the show to the running program, which
// opens it as its Open command would, after the question about unsaved
// changes. The show travels as an "open" request over the single-instance
// socket.
#pragma once

#include <QString>
#include <string>

namespace lumora {

class ShellProgram;
class SingleInstanceServer;

// The request's argument for a show: its absolute path as an encoded file
// URL of the name's bytes, so that blanks at either end, line breaks and
// any other byte of a file name (one that is no UTF-8 too) survive the
// one-line exchange.
QString ShowHandoverArgument(const std::string& show);
// The show's path (its bytes) back from the argument; empty when it names
// no local file.
std::string ShowFromHandoverArgument(const QString& argument);

// Asks the running program to open show; true when it took the request.
bool HandShowToRunningInstance(const QString& socketPath, const std::string& show, int timeoutMs);

// Lets program open the shows handed to server. A show is opened once
// control is back in the event loop, so that the asking start has its
// answer before any question is shown here, and not while a question or
// box is open: then only the newest waits and is opened after it.
void AcceptHandedShows(SingleInstanceServer& server, ShellProgram& program);

}  // namespace lumora
