// Start-up of both programs as whole processes, beside a plain main window
// (startup_anchor): from the exec to the end of the first paint, which each
// side reports on standard output under KORAL_MEASURE_STARTUP. The sides take
// turns, in an order that alternates, once with nothing listening on the
// print server's port and once with a print server that takes connections
// and never answers (127.0.0.1:631 and [::1]:631). The platform is the one
// QT_QPA_PLATFORM (or the display) gives; run it once offscreen and once
// under xvfb-run.
#include "command_line.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr const char* Marker = "startup-to-first-paint-ms";
constexpr int TimeoutMs = 60000;

double nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Side
{
    std::string name;
    std::string path;
    std::vector<std::string> arguments;
    std::vector<double> ms;
    int failed = 0;
};

// Runs the side once; the time from before the spawn to the marker line, or a
// negative value when the line did not come.
double runOnce(const Side& side, const std::vector<std::string>& environment)
{
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::vector<char*> argv{const_cast<char*>(side.path.c_str())};
    for (const std::string& a : side.arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : environment)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    const double start = nowMs();
    const int spawned =
        posix_spawn(&pid, side.path.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return -1;
    }
    std::string seen;
    double at = -1;
    while (at < 0) {
        pollfd p{out[0], POLLIN, 0};
        const int left = TimeoutMs - int(nowMs() - start);
        if (left <= 0 || poll(&p, 1, left) <= 0)
            break;
        char buffer[512];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        seen.append(buffer, size_t(n));
        if (seen.find(Marker) != std::string::npos &&
            seen.find('\n', seen.find(Marker)) != std::string::npos)
            at = nowMs() - start;
    }
    if (at < 0)
        kill(pid, SIGKILL);
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return at;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Takes connections on the print server's port and holds them, unanswered.
class StalledPrintServer
{
public:
    bool listen(std::string* why)
    {
        sockaddr_in v4{};
        v4.sin_family = AF_INET;
        v4.sin_port = htons(631);
        v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sockaddr_in6 v6{};
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(631);
        v6.sin6_addr = in6addr_loopback;
        const std::pair<sockaddr*, socklen_t> addresses[] = {
            {reinterpret_cast<sockaddr*>(&v4), socklen_t(sizeof v4)},
            {reinterpret_cast<sockaddr*>(&v6), socklen_t(sizeof v6)}};
        for (const auto& [address, length] : addresses) {
            const int fd = socket(address->sa_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const int on = 1;
            setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
            if (address->sa_family == AF_INET6)
                setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
            if (fd < 0 || bind(fd, address, length) != 0 || ::listen(fd, 64) != 0) {
                *why = std::strerror(errno);
                if (fd >= 0)
                    close(fd);
                continue;
            }
            m_listening.push_back(fd);
        }
        if (m_listening.empty())
            return false;
        m_thread = std::thread([this] { serve(); });
        return true;
    }
    ~StalledPrintServer()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        for (int fd : m_listening)
            close(fd);
        for (int fd : m_held)
            close(fd);
    }
    int taken() const { return m_taken; }
    size_t addresses() const { return m_listening.size(); }

private:
    void serve()
    {
        while (!m_stop) {
            std::vector<pollfd> fds;
            for (int fd : m_listening)
                fds.push_back({fd, POLLIN, 0});
            if (poll(fds.data(), fds.size(), 50) <= 0)
                continue;
            for (const pollfd& p : fds)
                if (p.revents & POLLIN) {
                    const int c = accept4(p.fd, nullptr, nullptr, SOCK_CLOEXEC);
                    if (c >= 0) {
                        m_held.push_back(c);
                        ++m_taken;
                    }
                }
        }
    }
    std::vector<int> m_listening;
    std::vector<int> m_held;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_taken{0};
};

bool somethingListensOn631()
{
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    v4.sin_port = htons(631);
    v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool answered = connect(fd, reinterpret_cast<sockaddr*>(&v4), sizeof v4) == 0;
    close(fd);
    return answered;
}

std::string argumentAfter(int argc, char** argv, const char* option, std::string fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], option) == 0)
            return argv[i + 1];
    return fallback;
}

// One condition: warm-up, then `rounds` rounds of every side, alternating.
bool measure(std::vector<Side> sides, int rounds, const std::vector<std::string>& environment,
             const char* condition, StalledPrintServer* server)
{
    std::printf("\n%s (%s), %d rounds\n", condition,
                std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "display",
                rounds);
    for (Side& side : sides)
        runOnce(side, environment); // warm-up: caches, the data folder's files
    std::vector<int> asked(sides.size(), 0);
    for (int r = 0; r < rounds; ++r) {
        for (size_t k = 0; k < sides.size(); ++k) {
            Side& side = sides[r % 2 ? sides.size() - 1 - k : k];
            const int before = server ? server->taken() : 0;
            const double ms = runOnce(side, environment);
            if (server)
                asked[size_t(&side - sides.data())] += server->taken() - before;
            if (ms < 0)
                ++side.failed;
            else
                side.ms.push_back(ms);
        }
    }
    const Side& anchor = sides.front();
    std::printf("%-10s %9s %9s %9s %13s %8s\n", "side", "median ms", "min ms", "max ms", "x anchor",
                "asked");
    bool allSeen = true;
    for (size_t k = 0; k < sides.size(); ++k) {
        const Side& side = sides[k];
        std::vector<double> ratios;
        for (size_t i = 0; i < side.ms.size() && i < anchor.ms.size(); ++i)
            ratios.push_back(side.ms[i] / anchor.ms[i]);
        std::printf("%-10s %9.1f %9.1f %9.1f %12.2fx %8d", side.name.c_str(), median(side.ms),
                    side.ms.empty() ? 0 : *std::min_element(side.ms.begin(), side.ms.end()),
                    side.ms.empty() ? 0 : *std::max_element(side.ms.begin(), side.ms.end()),
                    median(ratios), asked[k]);
        if (side.failed) {
            std::printf("  first paint not seen in %d rounds", side.failed);
            allSeen = false;
        }
        std::printf("\n");
    }
    return allSeen;
}

} // namespace

int main(int argc, char** argv)
{
    koral::tool::checkCommandLine(
        argc, argv,
        {"bench_startup",
         "[ROUNDS] [--koral PATH] [--krfloppy PATH] [--no-print-server]",
         "Both programs from exec to the end of their first paint, beside a plain main window,\n"
         "with no print server and with one that never answers on port 631 (ROUNDS: 21).",
         {"--no-print-server"},
         {"--koral", "--krfloppy"},
         1});
    int rounds = 21;
    bool stalled = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--koral") == 0 || std::strcmp(argv[i], "--krfloppy") == 0)
            ++i;
        else if (std::strcmp(argv[i], "--no-print-server") == 0)
            stalled = false;
        else
            rounds = std::max(1, std::atoi(argv[i]));
    }
    char folder[] = "/tmp/koral-bench-startup-XXXXXX";
    if (!mkdtemp(folder)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string base = folder;
    for (const char* sub : {"/home", "/config", "/data", "/runtime", "/koral", "/krfloppy"})
        mkdir((base + sub).c_str(), 0700);
    // The programs' settings and profile go to a home of their own.
    const char* const dropped[] = {"HOME=",
                                   "XDG_CONFIG_HOME=",
                                   "XDG_DATA_HOME=",
                                   "XDG_RUNTIME_DIR=",
                                   "KORAL_MEASURE_STARTUP=",
                                   "KORAL_SCREENSHOT=",
                                   "CUPS_SERVER="};
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (std::none_of(std::begin(dropped), std::end(dropped),
                         [&](const char* d) { return entry.rfind(d, 0) == 0; }))
            environment.push_back(entry);
    }
    environment.push_back("HOME=" + base + "/home");
    environment.push_back("XDG_CONFIG_HOME=" + base + "/config");
    environment.push_back("XDG_DATA_HOME=" + base + "/data");
    environment.push_back("XDG_RUNTIME_DIR=" + base + "/runtime");
    environment.push_back("KORAL_MEASURE_STARTUP=1");

    const std::vector<Side> sides = {
        {"anchor", KORAL_BENCH_DIR "/startup_anchor", {}, {}, 0},
        {"koral",
         argumentAfter(argc, argv, "--koral", KORAL_PROGRAM_DIR "/koral"),
         {base + "/koral"},
         {},
         0},
        {"krfloppy",
         argumentAfter(argc, argv, "--krfloppy", KORAL_PROGRAM_DIR "/krfloppy"),
         {base + "/krfloppy"},
         {},
         0},
    };
    bool ok = true;
    if (somethingListensOn631())
        std::printf(
            "\nsomething already listens on 127.0.0.1:631: no run without a print server\n");
    else
        ok = measure(sides, rounds, environment, "no print server", nullptr) && ok;
    if (stalled) {
        StalledPrintServer server;
        std::string why;
        if (!server.listen(&why))
            std::printf("\nport 631 cannot be taken (%s): no run with a stalled print server\n",
                        why.c_str());
        else
            ok = measure(sides, rounds, environment,
                         server.addresses() == 2
                             ? "print server that never answers on 127.0.0.1:631 and [::1]:631"
                             : "print server that never answers on one address of port 631",
                         &server) &&
                 ok;
    }
    std::error_code ignored;
    std::filesystem::remove_all(base, ignored);
    return ok ? 0 : 1;
}
