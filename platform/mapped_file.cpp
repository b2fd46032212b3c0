#include "platform/mapped_file.h"

#include <csetjmp>
#include <csignal>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::platform {
namespace {

thread_local sigjmp_buf* t_guard = nullptr;

void OnBusError(int, siginfo_t*, void*) {
    if (t_guard) siglongjmp(*t_guard, 1);
    // Not inside a guarded call: the fault is a real one. Returning re-runs the faulting
    // instruction under the default action.
    std::signal(SIGBUS, SIG_DFL);
}

void InstallHandler() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO | SA_NODEFER;  // the jump leaves the handler; keep SIGBUS unblocked
        sigemptyset(&action.sa_mask);
        sigaction(SIGBUS, &action, nullptr);
    });
}

}  // namespace

bool MappedFile::Map(int fd) {
    Unmap();
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return false;
    void* p = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) return false;
    data_ = static_cast<std::uint8_t*>(p);
    size_ = static_cast<std::uint64_t>(st.st_size);
    return true;
}

void MappedFile::Unmap() {
    if (data_) ::munmap(data_, static_cast<std::size_t>(size_));
    data_ = nullptr;
    size_ = 0;
}

bool RunGuarded(void (*fn)(void*), void* context) {
    InstallHandler();
    sigjmp_buf env;
    // The signal mask is not saved: SA_NODEFER leaves it unchanged by the handler.
    if (sigsetjmp(env, 0) != 0) {
        t_guard = nullptr;
        return false;
    }
    t_guard = &env;
    fn(context);
    t_guard = nullptr;
    return true;
}

}  // namespace velmora::platform
