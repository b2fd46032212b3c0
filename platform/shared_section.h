#pragma once
// Named shared memory between the program and other processes of the same user: a POSIX
// shared-memory object, private to the user (mode 0600), mapped only briefly to copy a
// record in or out. A name with a '/' after its first character is the path of a file
// instead (in a private folder), mapped shared in the same way: the shared-memory name
// space is open to every user, and a name someone else took must not stop the program.
// Opens never follow a link and never wait.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/file_handle.h"

namespace velmora::platform {

class SharedSection {
public:
    enum class CreateResult { Created, AlreadyExisted, Failed };

    // Creates the object `name` ("/..." as shm_open wants it) at `size` bytes and keeps it
    // open. When it exists already, nothing of it changes and this object stays closed:
    // the first creator's contents are kept.
    CreateResult Create(const std::string& name, std::size_t size);
    // Opens an existing object for reading and writing. One too small for `minimumSize`
    // (a crashed creator between creation and sizing) is grown to it, since mapping past
    // its end would fault on the first access. False when it is missing or not the
    // user's own.
    bool OpenExisting(const std::string& name, std::size_t minimumSize);
    // Creates the object when it is missing, else opens it as OpenExisting does.
    bool CreateOrOpen(const std::string& name, std::size_t size);

    bool IsOpen() const { return file_.IsOpen(); }
    void Close() { file_.Close(); }

    // Maps the first `size` bytes for reading and writing, hands them to `use`, unmaps.
    // False when the mapping fails (`use` is then not called).
    bool WithView(std::size_t size, const std::function<void(std::uint8_t* bytes)>& use);

    // Removes the name; the object goes when the last process has closed it.
    static bool Remove(const std::string& name);
    // Whether something of this name exists that is not the user's own object: another
    // user's, a link, a FIFO or anything but a plain object. False when nothing is there.
    static bool HeldByAnotherUser(const std::string& name);

private:
    bool Adopt(int descriptor, const std::string& name, std::size_t minimumSize);

    File file_;
    std::size_t size_ = 0;
};

}  // namespace velmora::platform
