#include "interrupt.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "errors.h"

namespace zavo_host {
namespace {

// Each slot holds a copy of a temporary path or null.  The main thread fills
// a slot with a complete string before publishing it and empties it before
// freeing the string, so the handler, which runs on that thread, only ever
// sees whole strings.  The slots come in blocks made as registration needs
// them (never by the handler), each published whole, so a series may hold
// as many outputs as it has files.
constexpr int kBlockSlots = 4096;
constexpr int kBlocks = 4096;
struct SlotBlock {
    std::atomic<char *> slot[kBlockSlots];
};
std::atomic<SlotBlock *> g_blocks[kBlocks];
std::mutex g_new_block;            // one thread at a time makes a block
std::atomic<int> g_first_free{0};  // no free slot below this one, or about

// read by the fits' threads, set by the handler: lock-free, so safe in both
std::atomic<int> g_stop_requested{0};
std::atomic<int> g_stoppable{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler's flags are lock-free");

static_assert(sizeof(sigset_t) <= 128, "a sigset_t fits SignalsBlocked's buffer");

void remove_temporaries() {
    for (std::atomic<SlotBlock *> &block : g_blocks) {
        SlotBlock *b = block.load();
        if (b == nullptr) break;  // blocks are made in order
        for (std::atomic<char *> &slot : b->slot)
            if (char *path = slot.load()) unlink(path);
    }
}

// The block of slot number `slot` (slot / kBlockSlots), made if need be.
SlotBlock &block_of(int slot) {
    std::atomic<SlotBlock *> &block = g_blocks[slot / kBlockSlots];
    if (SlotBlock *b = block.load()) return *b;
    const std::lock_guard<std::mutex> lock(g_new_block);
    if (SlotBlock *b = block.load()) return *b;
    auto *made = new SlotBlock;
    for (std::atomic<char *> &s : made->slot) s.store(nullptr);
    block.store(made);
    return *made;
}

extern "C" void remove_temporaries_at_exit() { remove_temporaries(); }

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

// `action` for `signal`, unless the signal was ignored when the program
// started: `nohup` ignores SIGHUP, and a shell without job control SIGINT
// for a command it runs in the background, so that they outlive the
// terminal or the Ctrl-C of the foreground; such a signal stays ignored.
void handle_unless_ignored(int signal_number, const struct sigaction &action) {
    struct sigaction now;
    if (sigaction(signal_number, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) return;
    sigaction(signal_number, &action, nullptr);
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
    handle_unless_ignored(SIGINT, action);
    handle_unless_ignored(SIGTERM, action);
    action.sa_handler = on_fatal_signal;
    handle_unless_ignored(SIGHUP, action);
    handle_unless_ignored(SIGPIPE, action);
    // a library that ends the process (PLplot on a fault of its own) leaves
    // no temporary output either; a normal exit has none left
    std::atexit(remove_temporaries_at_exit);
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

void discard_pending_stops() {
    const sigset_t set = both_signals();
    const timespec now{0, 0};
    while (sigtimedwait(&set, nullptr, &now) > 0) {
    }
}

int register_temporary(const std::string &path) {
    char *copy = strdup(path.c_str());
    if (copy == nullptr) throw HostError(path + ": out of memory");
    for (int i = g_first_free.load(); i < kBlocks * kBlockSlots; ++i) {
        char *expected = nullptr;
        if (block_of(i).slot[i % kBlockSlots].compare_exchange_strong(expected, copy)) {
            g_first_free.store(i + 1);
            return i;
        }
    }
    std::free(copy);
    throw HostError(path + ": more than " + std::to_string(kBlocks * kBlockSlots) +
                    " outputs at once");
}

void unregister_temporary(int slot) {
    if (slot < 0 || slot >= kBlocks * kBlockSlots) return;
    SlotBlock *b = g_blocks[slot / kBlockSlots].load();
    if (b == nullptr) return;
    std::free(b->slot[slot % kBlockSlots].exchange(nullptr));
    // a later registration looks here first
    int first = g_first_free.load();
    while (slot < first && !g_first_free.compare_exchange_weak(first, slot)) {
    }
}

}  // namespace zavo_host
