// Fuzzing entry point for the registry store: any bytes in place of a store file read
// without a crash, a hang or an overrun; a value written over it reads back exactly and
// the file written then is a store again.
//
// Input: the whole store file of the current-user root.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/registry.h"

namespace {

using namespace velmora::platform;

// A private configuration folder for the whole run.
const std::string& StoreFile() {
    static const std::string file = [] {
        char folder[] = "/tmp/fuzz-registry-XXXXXX";
        if (!::mkdtemp(folder)) std::abort();
        ::setenv("XDG_CONFIG_HOME", folder, 1);
        ::setenv("XDG_CONFIG_DIRS", folder, 1);
        ::setenv("XDG_DATA_HOME", folder, 1);
        ::setenv("XDG_DATA_DIRS", folder, 1);
        RegistryCreateKey(RegistryRoot::CurrentUser, "Seed");  // makes the folders
        return std::string(folder) + "/velmora/registry/HKEY_CURRENT_USER";
    }();
    return file;
}

void WriteStore(const uint8_t* data, size_t size) {
    FILE* f = std::fopen(StoreFile().c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string key = "SoftWare\\Quenby\\Corvane";
    WriteStore(data, size);
    RegistryKeyExists(RegistryRoot::CurrentUser, key);
    RegistryGetString(RegistryRoot::CurrentUser, key, "");
    RegistryGetBinary(RegistryRoot::CurrentUser, key, "CustomColor", 48);

    // Texts and bytes of every kind survive the store's encoding.
    const std::string text(reinterpret_cast<const char*>(data), size < 64 ? size : 64);
    const std::vector<std::uint8_t> bytes(data, data + (size < 48 ? size : 48));
    if (!RegistryCreateKey(RegistryRoot::CurrentUser, key)) std::abort();
    if (!RegistrySetString(RegistryRoot::CurrentUser, key, text, text)) std::abort();
    if (!RegistrySetBinary(RegistryRoot::CurrentUser, key, "CustomColor", bytes)) std::abort();
    if (RegistryGetString(RegistryRoot::CurrentUser, key, text) != text) std::abort();
    if (RegistryGetBinary(RegistryRoot::CurrentUser, key, "CustomColor", 48) != bytes) std::abort();
    ::unlink((StoreFile() + ".corrupt").c_str());
    return 0;
}
