/*
 * Gives each test its own folder tree under the machine's temporary folder, and points
 * VELMORA_HOME, the XDG folders and TMPDIR into it for the test's lifetime. The constructor makes
 * a unique root with mkdtemp, creates the home, config and runtime folders and sets the
 * environment. The destructor restores TMPDIR and deletes the tree. WriteFile and ReadFile move
 * whole files as raw bytes.
 */
#include "tests/support/temp_home.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

namespace velmora::test {

namespace {

// The machine's temporary folder, taken once: each TempHome points TMPDIR into itself.
const std::filesystem::path& BaseTempFolder() {
    // The static is filled on the first call, which comes before any TempHome sets TMPDIR, so
    // later calls still get the machine's folder and not an earlier test's root.
    static const std::filesystem::path base = std::filesystem::temp_directory_path();
    return base;
}

}  // namespace

TempHome::TempHome() {
    std::string pattern = (BaseTempFolder() / "velmora-test-XXXXXX").string();
    // mkdtemp replaces the six X's in place and creates the folder, so the buffer must be
    // writable; on failure no variable has been set yet.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    std::filesystem::create_directories(root_ / "home");
    std::filesystem::create_directories(root_ / "config");
    std::filesystem::create_directories(root_ / "runtime");
    // A runtime folder is used only when it is private, as the system makes it.
    std::filesystem::permissions(root_ / "runtime", std::filesystem::perms::owner_all);
    setenv("VELMORA_HOME", home().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root_ / "runtime").c_str(), 1);
    setenv("TMPDIR", root_.c_str(), 1);
    unsetenv("CORVANE_DRIVES");
}

TempHome::~TempHome() {
    setenv("TMPDIR", BaseTempFolder().c_str(), 1);
    std::error_code ec;
    // Owner rights are restored first so remove_all can enter every folder; the error_code
    // overloads keep the destructor from throwing.
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(root_, ec);
}

// For a root of /tmp/velmora-test-ab12Cd this gives /tmp/velmora-test-ab12Cd/home/, with the slash
// added by hand.
std::string TempHome::home() const { return (root_ / "home").string() + "/"; }

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads to end of stream; a file that cannot be opened gives an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace velmora::test
