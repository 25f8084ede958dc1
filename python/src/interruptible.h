// Long work with the GIL released that Ctrl-C still stops.  Python runs its
// signal handlers on the main thread only, between bytecodes, so a fit
// called from there would hold off KeyboardInterrupt until it ended.  On the
// main thread the work runs on a thread of its own while the caller waits,
// running the handlers of any signal that came every 50 ms; once one raises
// (KeyboardInterrupt, or an alarm's handler), the work is asked to stop
// through the function it was given, which a fit reads between its
// iterations (FitOptions::stop), and the handler's error is raised when the
// work has ended.  On any other thread no handler can run, and the work runs
// here.
#pragma once

#include <pybind11/pybind11.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <utility>

namespace zavo_python {

namespace py = pybind11;

// Whether the caller is Python's main thread, where signal handlers run.
inline bool on_main_thread() {
    static const unsigned long main_thread =
        py::module_::import("threading").attr("main_thread")().attr("ident").cast<unsigned long>();
    return PyThread_get_thread_ident() == main_thread;
}

// `work(stop)` with the GIL released, its result or its exception; the
// error of a signal handler that raised while it ran, once it has ended.
template <class Work>
auto interruptible(Work work) -> decltype(work(std::function<bool()>())) {
    if (!on_main_thread()) {
        py::gil_scoped_release unlocked;
        return work(std::function<bool()>());
    }
    std::atomic<bool> stop{false};
    bool raised = false;
    auto done = [&] {
        py::gil_scoped_release unlocked;
        auto future = std::async(std::launch::async, [&stop, &work] {
            return work([&stop] { return stop.load(std::memory_order_relaxed); });
        });
        while (future.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
            py::gil_scoped_acquire locked;
            // the error a handler raised stays set on this thread until thrown
            if (PyErr_CheckSignals() != 0) {
                raised = true;
                stop.store(true, std::memory_order_relaxed);
                break;
            }
        }
        future.wait();
        return future;
    }();
    if (raised) {
        // whatever the work made of the stop (FitInterrupted, or a result
        // if it ended first) gives way to the handler's error
        try {
            done.get();
        } catch (...) {
        }
        throw py::error_already_set();
    }
    return done.get();
}

}  // namespace zavo_python
