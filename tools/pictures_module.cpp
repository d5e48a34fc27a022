// The pictures module as a whole. Qt scales and converts large images on
// the worker threads of its shared pool, which stay up for a while after
// their work; they are ended when the program exits, before anything that
// runs at the very end. Qt is opened with the module at run time, so these
// threads keep their thread-local data where the leak checker of the
// sanitizer builds cannot read it (it stops the program with a fatal
// error), and nothing needs them any more anyway.
#include <QThreadPool>

namespace {

struct EndQtWorkers {
  ~EndQtWorkers() { QThreadPool::globalInstance()->waitForDone(); }
};

// Destroyed at exit before Qt's own objects and before the leak check:
// both were set up earlier.
const EndQtWorkers endQtWorkers;

}  // namespace
