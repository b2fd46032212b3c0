/*
 * Runs other programs in two ways. RunProgram spawns a PATH-resolved program with standard output
 * on a close-on-exec pipe, reads it under a deadline and then reaps the child.
 * StartDetachedProgram forks twice so the program outlives the caller, and learns of a failed
 * chdir or exec through a second pipe. SplitShellWords turns a command line into argument words,
 * and SystemErrorText turns an error number into text.
 */
#include "platform/process_start.h"

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <cstring>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmora::platform {
namespace {

// Output past this many bytes is still read, so the child never blocks on a full pipe, but it is
// dropped.
constexpr std::size_t kMaxOutput = 64 * 1024;
constexpr auto kTimeout = std::chrono::seconds(5);

// Both ends are close-on-exec, so only the copy dup2'd onto the child's stdout survives the exec.
class Pipe {
public:
    Pipe() {
        if (::pipe2(fds_, O_CLOEXEC) != 0) fds_[0] = fds_[1] = -1;
    }
    ~Pipe() {
        CloseRead();
        CloseWrite();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    bool ok() const { return fds_[0] >= 0; }
    int read() const { return fds_[0]; }
    int write() const { return fds_[1]; }
    void CloseRead() { Close(fds_[0]); }
    void CloseWrite() { Close(fds_[1]); }

private:
    // Resetting to -1 lets the destructor run after CloseWrite without closing the same descriptor
    // twice.
    static void Close(int& fd) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    int fds_[2] = {-1, -1};
};

}  // namespace

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args) {
    ProgramRun result;
    Pipe out;
    if (!out.ok()) return result;
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The dup2'd descriptor loses close-on-exec, so stdout stays open in the child while the
    // original pipe ends close.
    posix_spawn_file_actions_adddup2(&actions, out.write(), STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Closing the parent's write end lets read see EOF once the child exits; otherwise the loop
    // would always run until the timeout.
    out.CloseWrite();
    if (rc != 0) return result;

    auto deadline = std::chrono::steady_clock::now() + kTimeout;
    char buffer[4096];
    bool timedOut = false;
    for (;;) {
        // The cast truncates: with 0.4 ms left this is 0 and counts as a timeout.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{out.read(), POLLIN, 0};
        int n = ::poll(&p, 1, static_cast<int>(left.count()));
        if (n < 0 && errno == EINTR) continue;
        // Poll errors other than EINTR stop reading without marking a timeout.
        if (n <= 0) {
            timedOut = n == 0;
            break;
        }
        ssize_t got = ::read(out.read(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        // EOF (0) or a read error ends the loop; poll also wakes on hang-up, so EOF is seen here.
        if (got <= 0) break;
        // Example: with 63 KB kept and 4096 bytes read, only 1024 are appended.
        if (result.output.size() < kMaxOutput)
            result.output.append(buffer, std::min(static_cast<std::size_t>(got), kMaxOutput - result.output.size()));
    }
    if (timedOut) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A kill by a signal or the timeout gives false, but output keeps what was read.
    result.ok = !timedOut && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}


// Two forks: the middle process ends at once, so the program is adopted by the system and
// the caller (a long-lived host) never collects a finished child. The program's exec
// failure travels back through a pipe that closes by itself on a successful exec.
int StartDetachedProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& folder, const std::vector<std::string>& environment) {
    // execve takes char* arrays; the pointers refer into program and arguments, which outlive the
    // exec.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Built before the fork: the child of a threaded host may only call async-signal-safe
    // functions.
    std::vector<char*> envp;
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    // A caller entry is skipped when environment has the same name followed by '='. Example:
    // "LANG=C" in environment hides the caller's "LANG=x". The match is case-sensitive.
    for (char** e = environ; e && *e; ++e) {
        const std::string_view entry(*e);
        const std::string_view name = entry.substr(0, entry.find('='));
        const bool replaced = std::any_of(environment.begin(), environment.end(), [&](const std::string& mine) {
            return mine.size() > name.size() && mine.compare(0, name.size(), name) == 0 && mine[name.size()] == '=';
        });
        if (!replaced) envp.push_back(*e);
    }
    envp.push_back(nullptr);

    int report[2];
    // Close-on-exec on both ends means a successful execve closes the grandchild's write end, so
    // the parent reads zero bytes.
    if (::pipe2(report, O_CLOEXEC) != 0) return errno;
    const pid_t middle = ::fork();
    if (middle < 0) {
        const int error = errno;
        ::close(report[0]);
        ::close(report[1]);
        return error;
    }
    if (middle == 0) {
        ::close(report[0]);
        ::setsid();
        const pid_t child = ::fork();
        if (child == 0) {
            int error = 0;
            if (!folder.empty() && ::chdir(folder.c_str()) != 0) error = errno;
            if (error == 0) {
                ::execve(program.c_str(), argv.data(), envp.data());
                error = errno;
            }
            (void)!::write(report[1], &error, sizeof error);
            ::_exit(127);
        }
        // The middle process exits 0 even when this fork fails; the error number goes through the
        // pipe.
        if (child < 0) {
            const int error = errno;
            (void)!::write(report[1], &error, sizeof error);
        }
        ::_exit(0);
    }
    ::close(report[1]);
    // Reaping the middle process at once leaves no zombie; the grandchild has already been
    // reparented.
    while (::waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got;
    do {
        got = ::read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    // Zero bytes means the exec succeeded; a short read also counts as success.
    return got == static_cast<ssize_t>(sizeof error) ? error : 0;
}

std::vector<std::string> SplitShellWords(std::string_view command) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    char quote = 0;
    for (std::size_t i = 0; i < command.size(); ++i) {
        const char c = command[i];
        if (quote == '\'') {
            if (c == '\'') quote = 0;
            else word += c;
        } else if (quote == '"') {
            if (c == '"') quote = 0;
            else if (c == '\\' && i + 1 < command.size() && std::string_view("\"\\$`").find(command[i + 1]) != std::string_view::npos)
                word += command[++i];
            else word += c;
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            inWord = true;
            if (c == '\'' || c == '"') quote = c;
            else if (c == '\\' && i + 1 < command.size()) word += command[++i];
            else word += c;
        }
    }
    if (inWord) words.push_back(std::move(word));
    return words;
}

// The text from strerror is copied into a std::string at once.
std::string SystemErrorText(int error) { return std::strerror(error); }

}  // namespace velmora::platform
