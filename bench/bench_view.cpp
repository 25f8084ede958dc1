// The round trip of `zavo view`'s evaluation, as its page makes one while a
// slider moves: POST /api/evaluate to the running program for a 200-point
// spectrum, and the JSON answer parsed.  The program runs as a process of
// its own (`zavo view ... --no-browser`); the client keeps its connection
// open, as a browser does.
//
//   view/evaluate/<curve points>/<keep-alive>: curve points 0 (the model at
//   the data only) or 200 (what the page asks for its model line).
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

extern char **environ;

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr int kPoints = 200;

// A 200-point spectrum of a conducting sample with one relaxation, and the
// start values of the page.
const char *const kParams = R"({"sigmadc": 1e-8, "epsinf": 3, "Deltaeps1": 5, "alphaHN1": 0.2,
                                "tauHN1": 1e-6, "R1": 1e10, "C1": 1e-9, "alphadrc1": 0.1})";

class ViewProcess {
   public:
    ViewProcess() {
        char pattern[] = "/tmp/zavo-bench-view-XXXXXX";
        if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp");
        dir_ = pattern;
        std::ofstream(dir_ / "p.json") << kParams;
        run({ZAVO_PROGRAM, "eval", "0", "--params", (dir_ / "p.json").string(), "--freq",
             "1e-2:1e7:" + std::to_string(kPoints), "--out", (dir_ / "data.csv").string()},
            false);
        run({ZAVO_PROGRAM, "view", "0", (dir_ / "data.csv").string(), "--params",
             (dir_ / "p.json").string(), "--no-browser"},
            true);
    }
    ~ViewProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
        fs::remove_all(dir_);
    }

    int port = 0;
    std::string token;

   private:
    // Runs `argv`; with `serve`, leaves it running and reads its URL.
    void run(const std::vector<std::string> &argv, bool serve) {
        int out[2];
        if (pipe(out) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> args = argv;
        std::vector<char *> pointers;
        for (std::string &a : args) pointers.push_back(a.data());
        pointers.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawn(&pid, pointers[0], &actions, nullptr, pointers.data(), environ) != 0)
            throw std::runtime_error("cannot start " + argv[0]);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        FILE *stream = fdopen(out[0], "r");
        char line[256] = {};
        const bool got = std::fgets(line, sizeof line, stream) != nullptr;
        if (!serve) {
            std::fclose(stream);
            int status = 0;
            waitpid(pid, &status, 0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                throw std::runtime_error(argv[1] + " failed");
            return;
        }
        pid_ = pid;
        std::fclose(stream);
        if (!got || std::sscanf(line, "http://127.0.0.1:%d/?token=", &port) != 1)
            throw std::runtime_error("zavo view printed no URL");
        token = std::string(line).substr(std::string(line).find("token=") + 6, 32);
    }

    fs::path dir_;
    pid_t pid_ = -1;
};

void BM_Evaluate(benchmark::State &state) {
    ViewProcess view;
    const int curve = static_cast<int>(state.range(0));
    const bool keep_alive = state.range(1) != 0;
    httplib::Client client("127.0.0.1", view.port);
    client.set_keep_alive(keep_alive);
    // as a browser's sockets are
    client.set_tcp_nodelay(true);
    const httplib::Headers headers = {{"X-Zavo-Token", view.token}};
    httplib::Result session = client.Get("/api/session", headers);
    if (!session || session->status != 200) {
        state.SkipWithError("no session");
        return;
    }
    Json body = {
        {"spectrum", 0}, {"parameters", Json::parse(session->body)["current"]}, {"points", curve}};
    double tau = 1e-6;
    std::size_t bytes = 0;
    for (auto _ : state) {
        // a slider moving: each request a new value
        tau *= 1.001;
        body["parameters"]["τHN1"]["value"] = tau;
        httplib::Result r = client.Post("/api/evaluate", headers, body.dump(), "application/json");
        if (!r || r->status != 200) {
            state.SkipWithError("the evaluation failed");
            return;
        }
        const Json model = Json::parse(r->body);
        bytes = r->body.size();
        benchmark::DoNotOptimize(model.size());
    }
    state.counters["response_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Evaluate)
    ->Name("view/evaluate")
    ->ArgsProduct({{0, 200}, {1, 0}})
    ->ArgNames({"curve", "keepalive"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
