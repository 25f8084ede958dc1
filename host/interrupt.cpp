#include "interrupt.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "errors.h"

namespace zavo_host {
namespace {

// Each slot holds a copy of a temporary path or null.  The main thread fills
// a slot with a complete string before publishing it and empties it before
// freeing the string, so the handler, which runs on that thread, only ever
// sees whole strings.
constexpr int kSlots = 4096;
std::atomic<char *> g_temporaries[kSlots];

// read by the fits' threads, set by the handler: lock-free, so safe in both
std::atomic<int> g_stop_requested{0};
std::atomic<int> g_stoppable{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler's flags are lock-free");

static_assert(sizeof(sigset_t) <= 128, "a sigset_t fits SignalsBlocked's buffer");

void remove_temporaries() {
    for (std::atomic<char *> &slot : g_temporaries)
        if (char *path = slot.load()) unlink(path);
}

extern "C" void on_signal(int) {
    // inside a series the first signal stops it; the fits under way end
    // at their next iteration
    if (g_stoppable.load() > 0 && g_stop_requested.load() == 0) {
        g_stop_requested.store(1);
        return;
    }
    remove_temporaries();
    _exit(kExitInterrupted);
}

// A closed pipe or terminal: nothing more can be said, the temporary files go.
extern "C" void on_fatal_signal(int signal_number) {
    remove_temporaries();
    _exit(128 + signal_number);
}

sigset_t both_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

}  // namespace

void install_interrupt_handlers() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    action.sa_handler = on_fatal_signal;
    sigaction(SIGHUP, &action, nullptr);
    sigaction(SIGPIPE, &action, nullptr);
}

bool stop_requested() { return g_stop_requested.load() != 0; }

StoppableWork::StoppableWork() { ++g_stoppable; }
StoppableWork::~StoppableWork() { --g_stoppable; }

SignalsBlocked::SignalsBlocked() {
    const sigset_t set = both_signals();
    sigset_t old;
    pthread_sigmask(SIG_BLOCK, &set, &old);
    std::memcpy(saved_, &old, sizeof old);
}

SignalsBlocked::~SignalsBlocked() {
    sigset_t old;
    std::memcpy(&old, saved_, sizeof old);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

int register_temporary(const std::string &path) {
    char *copy = strdup(path.c_str());
    if (copy == nullptr) throw HostError(path + ": out of memory");
    for (int i = 0; i < kSlots; ++i) {
        char *expected = nullptr;
        if (g_temporaries[i].compare_exchange_strong(expected, copy)) return i;
    }
    std::free(copy);
    throw HostError(path + ": more than " + std::to_string(kSlots) + " outputs at once");
}

void unregister_temporary(int slot) {
    if (slot < 0 || slot >= kSlots) return;
    std::free(g_temporaries[slot].exchange(nullptr));
}

}  // namespace zavo_host
