#pragma once
// What the harnesses share: a check that stops the run on a broken promise, and a private
// folder for harnesses that need real files.
//
// The folder is made once per process under $TMPDIR (else /tmp) and removed with everything
// in it when the process ends normally; Fresh() empties it before an input, so that no input
// sees files of an earlier one.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace velmora::fuzz {

// A failed promise is a finding: libFuzzer records the input that broke it.
inline void Check(bool condition) {
    if (!condition) __builtin_trap();
}

class TempFolder {
public:
    TempFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/velmora-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Removes whatever the previous input left.
    const std::filesystem::path& Fresh() const {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(path_, ec))
            std::filesystem::remove_all(entry.path(), ec);
        return path_;
    }

    // Writes `bytes` to `name` inside the folder; aborts when the file cannot be written,
    // since the harness would otherwise test nothing.
    std::filesystem::path Write(const std::string& name, const void* bytes, std::size_t size) const {
        const std::filesystem::path file = path_ / name;
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
        if (!out) std::abort();
        return file;
    }

private:
    std::filesystem::path path_;
};

// The one folder of this process.
inline const TempFolder& Folder() {
    static const TempFolder folder;
    return folder;
}

}  // namespace velmora::fuzz
