// The benchmark programs' entry: every benchmark as asked, then, unless the
// rasteriser's threads were set by whoever started the program, its drawn
// benchmarks once more in a child process with LP_NUM_THREADS=0 (the
// variable is read when the OpenGL device is made, so it cannot change
// inside one process). The child's results follow the parent's, labelled;
// a --benchmark_out file holds the parent's only.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "bench_drawing.h"

namespace {

// The drawn benchmarks the command line's filter leaves, as one filter.
std::string DrawnFilter(const std::string& asked) {
    std::string filter;
    for (const std::string& name : bench::DrawnNames()) {
        if (!asked.empty() && asked != "all" && !std::regex_search(name, std::regex(asked))) continue;
        filter += (filter.empty() ? "" : "|") + name;
    }
    return filter.empty() ? "" : "^(" + filter + ")(/.*)?$";
}

int RunDrawnOnTheCallingThread(const std::vector<std::string>& args) {
    std::string asked;
    std::vector<std::string> childArgs = {args[0]};
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.rfind("--benchmark_filter=", 0) == 0)
            asked = a.substr(19);
        else if (a.rfind("--benchmark_out", 0) != 0)
            childArgs.push_back(a);
    }
    std::string filter = DrawnFilter(asked);
    if (filter.empty()) return 0;
    childArgs.push_back("--benchmark_filter=" + filter);
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t child = fork();
    if (child < 0) return 1;
    if (child == 0) {
        setenv("LP_NUM_THREADS", "0", 1);
        std::vector<char*> argv;
        for (std::string& a : childArgs)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv("/proc/self/exe", argv.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return 1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv, argv + argc);
    // Read before anything starts the device, which may set it.
    const bool threadsGiven = std::getenv("LP_NUM_THREADS") != nullptr;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return threadsGiven ? 0 : RunDrawnOnTheCallingThread(args);
}
