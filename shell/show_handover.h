// A second start of lmr32 that names a show (a double click in the file
// manager while Lumora runs) hands the show to the running program, which
// opens it as its Open command would, after the question about unsaved
// changes. The show travels as an "open" request over the single-instance
// socket.
#pragma once

#include <QString>

namespace lumora {

class ShellProgram;
class SingleInstanceServer;

// The request's argument for a show: its absolute path as an encoded file
// URL, so that blanks at either end, line breaks and any other character
// of a file name survive the one-line exchange.
QString ShowHandoverArgument(const QString& show);
// The show's path back from the argument; empty when it names no local file.
QString ShowFromHandoverArgument(const QString& argument);

// Asks the running program to open show; true when it took the request.
bool HandShowToRunningInstance(const QString& socketPath, const QString& show, int timeoutMs);

// Lets program open the shows handed to server. Each one is opened once
// control is back in the event loop, so that the asking start has its
// answer before any question is shown here.
void AcceptHandedShows(SingleInstanceServer& server, ShellProgram& program);

}  // namespace lumora
