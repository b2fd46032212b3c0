#pragma once
// A shared library loaded at run time, released with its owner.
#include <string>

namespace velmora::platform {

class DynamicLibrary {
public:
    DynamicLibrary() = default;
    ~DynamicLibrary() { Close(); }
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // Loads `fileName` from the running program's own folder first, then from the private
    // library folder of an installed program, then through the system's library search. False when neither has it; Error() tells why.
    bool Open(const std::string& fileName);
    void Close();
    bool IsOpen() const { return handle_ != nullptr; }
    // The address of an exported symbol, or nullptr.
    void* Symbol(const char* name) const;
    const std::string& Error() const { return error_; }

private:
    void* handle_ = nullptr;
    std::string error_;
};

// The full path of the loaded library (or program) that holds `address`; "" when the
// system cannot tell.
std::string LibraryPathOf(const void* address);

}  // namespace velmora::platform
