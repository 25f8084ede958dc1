#include "plot_writer.h"

#include <fcntl.h>
#include <plplot.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "module_entry.h"
#include "plot_colours.h"
#include "plot_figure.h"
#include "plot_marks.h"

namespace zavo_host {
namespace {

bool have_device(const char *device) {
    // the caller provides the arrays; on input the count is their capacity
    std::vector<const char *> menu(256), names(256);
    // plgDevs takes the arrays by address and sets count to the number of devices it found, so
    // only that many names are compared.
    const char **menu_p = menu.data();
    const char **names_p = names.data();
    int count = static_cast<int>(names.size());
    plgDevs(&menu_p, &names_p, &count);
    for (int i = 0; i < count; ++i)
        if (names[static_cast<std::size_t>(i)] != nullptr &&
            std::string(device) == names[static_cast<std::size_t>(i)])
            return true;
    return false;
}

// The temporary file PLplot writes, removed should PLplot abort the process.
std::string g_plot_in_progress;

// PLplot calls this on a fatal error and ends the process with the returned value. With no plot in
// progress the name is empty and nothing is removed.
int on_plplot_exit(const char *message) {
    if (!g_plot_in_progress.empty()) std::remove(g_plot_in_progress.c_str());
    std::fprintf(stderr, "zavo: error: the plot failed: %s\n", message);
    return 1;
}

// The file the plot is written to, through a stream of our own: PLplot and
// cairo write with stdio and check nothing, so a full disk would leave a
// plot cut short for the program to put in place.  The first failed
// write's errno is kept.
struct PlotFile {
    int fd = -1;
    int error = 0;
    bool closed = false;
};

ssize_t write_plot_bytes(void *cookie, const char *bytes, std::size_t size) {
    PlotFile &file = *static_cast<PlotFile *>(cookie);
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::write(file.fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (file.error == 0) file.error = n < 0 ? errno : ENOSPC;
            return -1;
        }
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(size);
}

int close_plot_file(void *cookie) {
    PlotFile &file = *static_cast<PlotFile *>(cookie);
    file.closed = true;
    if (::close(file.fd) != 0 && file.error == 0) file.error = errno;
    return 0;
}

void draw(const PlotRequest &request) {
    const Plot &plot = *request.plot;
    PlotFile file;
    file.fd = open(request.file, O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (file.fd < 0)
        throw std::runtime_error(std::string("cannot write it: ") + std::strerror(errno));
    const cookie_io_functions_t io = {nullptr, write_plot_bytes, nullptr, close_plot_file};
    FILE *stream = fopencookie(&file, "w", io);
    if (stream == nullptr) {
        ::close(file.fd);
        throw std::runtime_error(std::string("cannot write it: ") + std::strerror(errno));
    }
    g_plot_in_progress = request.file;
    plsexit(on_plplot_exit);

    plsdev(request.device);
    // PLplot closes the stream at plend
    plsfile(stream);
    // one page whatever the number of spectra: pixels for PNG, points
    // (1/72 inch) for SVG and PDF
    plspage(0, 0, 1100, 900, 0, 0);
    plotting::set_colours(plot.spectra.size());
    plinit();
    plschr(0, plotting::kTextScale);
    plotting::Figure figure(plot);
    figure.draw();
    plend();
    if (!file.closed) std::fclose(stream);

    g_plot_in_progress.clear();
    if (file.error != 0)
        throw std::runtime_error(std::string("cannot write it: ") + std::strerror(file.error));
}

}  // namespace
}  // namespace zavo_host

extern "C" __attribute__((visibility("default"))) int zavo_plot_has_device(
    const zavo_host::PlotRequest *request, char *error, std::size_t error_size) {
    using namespace zavo_host;
    if (!is_current(*request, kPlotWriterVersion)) return kPlotStale;
    return without_exceptions(
        [&] { return have_device(request->device) ? kPlotDone : kPlotNoDevice; }, kPlotFailed,
        error, error_size);
}

extern "C" __attribute__((visibility("default"))) int zavo_plot_write(
    const zavo_host::PlotRequest *request, char *error, std::size_t error_size) {
    using namespace zavo_host;
    if (!is_current(*request, kPlotWriterVersion)) return kPlotStale;
    return without_exceptions(
        [&] {
            draw(*request);
            return kPlotDone;
        },
        kPlotFailed, error, error_size);
}
