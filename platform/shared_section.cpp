#include "platform/shared_section.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::platform {
namespace {

// A name with a '/' after its first character is a file path (see the header).
bool IsFilePath(const std::string& name) { return name.find('/', 1) != std::string::npos; }

// Opens without waiting (a FIFO planted under the name would block an ordinary open) and
// without following a link; Adopt then checks what was opened.
int OpenObject(const std::string& name, int flags) {
    const int all = flags | O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    int fd;
    do {
        fd = IsFilePath(name) ? ::open(name.c_str(), all, 0600) : ::shm_open(name.c_str(), all, 0600);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Mapped bytes, unmapped when the view goes.
class View {
public:
    View(int fd, std::size_t size)
        : size_(size), bytes_(::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)) {}
    ~View() {
        if (bytes_ != MAP_FAILED) ::munmap(bytes_, size_);
    }
    View(const View&) = delete;
    View& operator=(const View&) = delete;
    std::uint8_t* bytes() const { return bytes_ == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(bytes_); }

private:
    std::size_t size_;
    void* bytes_;
};

}  // namespace

bool SharedSection::Adopt(int descriptor, const std::string& name, std::size_t minimumSize) {
    File file(descriptor);
    // The name space of shared memory is open to every user: an object of this name that
    // someone else made would let them read and forge requests.
    struct stat st {};
    if (::fstat(file.Descriptor(), &st) != 0 || st.st_uid != ::getuid() || !S_ISREG(st.st_mode)) {
        std::fprintf(stderr, "Velmora: shared memory %s is not this user's own\n", name.c_str());
        return false;
    }
    if ((st.st_mode & 077) != 0 && !file.SetMode(0600)) return false;
    if (static_cast<std::uint64_t>(st.st_size) < minimumSize && !file.Truncate(minimumSize)) {
        std::fprintf(stderr, "Velmora: cannot size shared memory %s: %s\n", name.c_str(), file.ErrorText().c_str());
        return false;
    }
    size_ = st.st_size < static_cast<off_t>(minimumSize) ? minimumSize : static_cast<std::size_t>(st.st_size);
    file_ = std::move(file);
    return true;
}

SharedSection::CreateResult SharedSection::Create(const std::string& name, std::size_t size) {
    Close();
    const int fd = OpenObject(name, O_CREAT | O_EXCL);
    if (fd < 0) {
        if (errno == EEXIST) return CreateResult::AlreadyExisted;
        std::fprintf(stderr, "Velmora: cannot create shared memory %s: %s\n", name.c_str(), std::strerror(errno));
        return CreateResult::Failed;
    }
    if (!Adopt(fd, name, size)) {
        ::shm_unlink(name.c_str());
        return CreateResult::Failed;
    }
    return CreateResult::Created;
}

bool SharedSection::OpenExisting(const std::string& name, std::size_t minimumSize) {
    Close();
    const int fd = OpenObject(name, 0);
    return fd >= 0 && Adopt(fd, name, minimumSize);
}

bool SharedSection::CreateOrOpen(const std::string& name, std::size_t size) {
    switch (Create(name, size)) {
        case CreateResult::Created: return true;
        case CreateResult::AlreadyExisted: return OpenExisting(name, size);
        case CreateResult::Failed: return false;
    }
    return false;
}

bool SharedSection::WithView(std::size_t size, const std::function<void(std::uint8_t*)>& use) {
    if (!IsOpen() || size == 0 || size > size_) return false;
    View view(file_.Descriptor(), size);
    if (!view.bytes()) return false;
    use(view.bytes());
    return true;
}

bool SharedSection::Remove(const std::string& name) {
    return (IsFilePath(name) ? ::unlink(name.c_str()) : ::shm_unlink(name.c_str())) == 0;
}

bool SharedSection::HeldByAnotherUser(const std::string& name) {
    const int fd = OpenObject(name, 0);
    if (fd < 0) return errno != ENOENT;  // another user's object (EACCES) or a link (ELOOP)
    File file(fd);
    struct stat st {};
    return ::fstat(file.Descriptor(), &st) != 0 || st.st_uid != ::getuid() || !S_ISREG(st.st_mode);
}

}  // namespace velmora::platform
