// The pictures module as a whole. Qt's worker threads (its shared pool
// scales and converts large images, the slide cache prepares slides) are
// detached: when Qt has waited for one, the thread may still be ending. At
// exit the module waits for all of them to be gone, at most a second, before
// anything that runs at the very end. Qt is opened with the module at run
// time, so a thread still ending holds thread-local data that the leak
// checker of the sanitizer builds cannot read (it stops the program with a
// fatal error); and nothing needs those threads any more anyway.
#include <dirent.h>

#include <QThreadPool>
#include <chrono>
#include <thread>

namespace {

// The threads of the process, the calling one included.
int ThreadCount() {
  DIR* tasks = ::opendir("/proc/self/task");
  if (tasks == nullptr) return 1;
  int n = 0;
  while (const dirent* e = ::readdir(tasks)) {
    if (e->d_name[0] != '.') ++n;
  }
  ::closedir(tasks);
  return n;
}

struct EndQtWorkers {
  ~EndQtWorkers() {
    // None once an application object has ended (print makes one): its
    // pool ended with it.
    if (QThreadPool* pool = QThreadPool::globalInstance()) pool->waitForDone();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (ThreadCount() > 1 && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
};

// Destroyed at exit before Qt's own objects and before the leak check:
// both were set up earlier.
const EndQtWorkers endQtWorkers;

}  // namespace
