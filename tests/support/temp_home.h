#pragma once
// A fresh, private VELMORA_HOME (and XDG folders) for one test, removed afterwards.
#include <filesystem>
#include <string>

namespace velmora::test {

class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    // The root folder of this test; VELMORA_HOME is root()/"home/".
    const std::filesystem::path& root() const { return root_; }
    // ProgramFolder as the program sees it (ends in '/').
    std::string home() const;
    std::filesystem::path path(const std::string& relative) const { return root_ / relative; }

private:
    std::filesystem::path root_;
};

// Whole-file helpers for fixtures.
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& path);

}  // namespace velmora::test
