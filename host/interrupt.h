// SIGINT and SIGTERM.  Outside a stoppable stretch of work, a signal removes
// every temporary output file and ends the program with status 130; inside
// one (a series of fits), the first signal only asks the work to stop (the
// fits under way see stop_requested() between iterations and are
// abandoned), so that what is finished can still be written, and a second
// ends it at once.
//
// The handler runs on the main thread: threads the host starts block both
// signals (SignalsBlocked).  SIGHUP and SIGPIPE (a closed terminal or pipe)
// remove the temporary files too and end the program with 128 + the signal
// (a signal ignored when the program starts, as nohup ignores SIGHUP, is
// left ignored);
// exit() called while outputs are under way (PLplot on a fault of its own)
// removes them as well.
#pragma once

#include <string>

namespace zavo_host {

inline constexpr int kExitInterrupted = 130;

// Installs the handlers; call once, before any output is begun.
void install_interrupt_handlers();

// Whether a signal has asked the current work to stop.
bool stop_requested();

// While it lives, the first signal asks the work to stop instead of ending
// the program.
class StoppableWork {
   public:
    StoppableWork();
    ~StoppableWork();
    StoppableWork(const StoppableWork &) = delete;
    StoppableWork &operator=(const StoppableWork &) = delete;
};

// While it lives, SIGINT and SIGTERM are blocked on the calling thread, and
// so in every thread it starts.
class SignalsBlocked {
   public:
    SignalsBlocked();
    ~SignalsBlocked();
    SignalsBlocked(const SignalsBlocked &) = delete;
    SignalsBlocked &operator=(const SignalsBlocked &) = delete;

   private:
    unsigned char saved_[128];  // the previous sigset_t
};

// Takes any SIGINT and SIGTERM pending for the process or the calling thread
// (while SignalsBlocked blocks them): a stop asked again while the work the
// first one stopped is ending asks for nothing more.
void discard_pending_stops();

// A temporary file that a signal removes; throws HostError when too many are
// open at once.  Returns the slot to give back.
int register_temporary(const std::string &path);
void unregister_temporary(int slot);

}  // namespace zavo_host
