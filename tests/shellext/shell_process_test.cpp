// The file manager's side and the program in two processes: the real corvane-shell hands
// selections to the real velmora (offscreen), running or started for the request.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "app/exchange_area.h"
#include "platform/little_endian.h"
#include "platform/process_messages.h"
#include "platform/registry.h"
#include "platform/single_instance.h"
#include "shellext/hand_over.h"
#include "tests/app/instance_env.h"
#include "tests/support/virtual_drive.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

pid_t Spawn(const std::vector<std::string>& args) {
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // A program started from here may outlive a test that crashed: it must not hold
        // the test runner's output pipe open, or the runner waits for it for good.
        const char* tmp = std::getenv("TMPDIR");
        const std::string log = std::string(tmp && *tmp ? tmp : "/tmp") + "/spawned-programs.log";
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

template <typename Done>
bool WaitFor(Done done, int seconds = 30) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

std::vector<std::string> FilesIn(const fs::path& folder, const std::string& extension) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        std::string found = e.path().extension().string();
        for (char& c : found) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (found == extension) names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Half a second of a tone in the program's one WAV layout.
std::string WavBytes() {
    const std::uint32_t frames = 22050, data = frames * 4;
    std::string b(44 + data, '\0');
    auto* p = reinterpret_cast<std::uint8_t*>(b.data());
    std::memcpy(p, "RIFF", 4);
    platform::PutLE32(p + 4, 36 + data);
    std::memcpy(p + 8, "WAVEfmt ", 8);
    platform::PutLE32(p + 16, 16);
    platform::PutLE16(p + 20, 1);
    platform::PutLE16(p + 22, 2);
    platform::PutLE32(p + 24, 44100);
    platform::PutLE32(p + 28, 44100 * 4);
    platform::PutLE16(p + 32, 4);
    platform::PutLE16(p + 34, 16);
    std::memcpy(p + 36, "data", 4);
    platform::PutLE32(p + 40, data);
    for (std::uint32_t i = 0; i < frames * 2; ++i)
        platform::PutLE16(p + 44 + 2 * i, static_cast<std::uint16_t>(static_cast<std::int16_t>(8000 * std::sin(i * 0.03))));
    return b;
}

class ShellProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        drives_ = env_.home().path("drives");
        fs::create_directories(drives_);
        setenv("CORVANE_DRIVES", drives_.c_str(), 1);
        bin_ = test::BinDir();
        // The extension starts the program from here.
        ASSERT_TRUE(platform::RegistryCreateKey(platform::RegistryRoot::CurrentUser, shell::kSetupKey));
        ASSERT_TRUE(platform::RegistrySetString(platform::RegistryRoot::CurrentUser, shell::kSetupKey,
                                                shell::kSetupValue, bin_));
    }
    void TearDown() override {
        for (pid_t pid : programs_) kill(pid, SIGKILL), waitpid(pid, nullptr, 0);
        // A program the extension started is not our child: it is found by this test's own
        // exchange-area name in its environment.
        const std::string mark = "VELMORA_EXCHANGE_AREA=" + env_.areaName();
        for (const auto& e : fs::directory_iterator("/proc")) {
            const std::string name = e.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            std::ifstream environ(e.path() / "environ", std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(environ)), std::istreambuf_iterator<char>());
            if (text.find(mark + '\0') != std::string::npos && std::stoi(name) != getpid())
                kill(std::stoi(name), SIGKILL);
        }
        unsetenv("CORVANE_DRIVES");
    }

    void InsertDisc(char letter, int tracks) {
        const fs::path disc = env_.home().path(std::string("disc") + letter);
        test::WriteFile(disc / "disc.bin", std::string(static_cast<std::size_t>(tracks) * 150 * 2352, '\0'));
        std::string cue = "FILE \"disc.bin\" BINARY\n";
        for (int t = 0; t < tracks; ++t)
            cue += "  TRACK 0" + std::to_string(t + 1) + " AUDIO\n    INDEX 01 00:0" + std::to_string(2 * t) + ":00\n";
        test::WriteFile(disc / "disc.cue", cue);
        ASSERT_EQ(test::CorvaneDrive(std::string("add ") + letter), 0);
        ASSERT_EQ(test::CorvaneDrive(std::string("insert ") + letter + " " + (disc / "disc.cue").string()), 0);
    }
    std::string Track(char letter, int n) const {
        return (drives_ / std::string(1, letter) / ("Track0" + std::to_string(n) + ".cda")).string();
    }

    // The running program, once its window is registered and listening.
    static bool ProgramReady() {
        ExchangeArea a;
        return platform::IsSingleInstanceLockHeld() && ReadExchangeSection(a) && a.mainWindow != 0 &&
               fs::exists(platform::ProcessMessageSocketPath(a.mainWindow));
    }
    void StartProgram(const std::vector<std::string>& args = {}) {
        std::vector<std::string> argv{bin_ + "/velmora"};
        argv.insert(argv.end(), args.begin(), args.end());
        programs_.push_back(Spawn(argv));
        ASSERT_TRUE(WaitFor(ProgramReady));
    }
    int Shell(const std::vector<std::string>& args) {
        std::vector<std::string> argv{bin_ + "/corvane-shell"};
        argv.insert(argv.end(), args.begin(), args.end());
        int status = 0;
        waitpid(Spawn(argv), &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    test::InstanceEnv env_;
    fs::path drives_;
    std::string bin_;
    std::vector<pid_t> programs_;
};

TEST_F(ShellProcessTest, ExtractRequestToTheRunningProgramSwitchesDriveAndRipsIntoTheFolder) {
    InsertDisc('E', 3);
    InsertDisc('F', 2);
    StartProgram({"-DE"});
    const fs::path out = env_.home().path("rips");
    EXPECT_EQ(Shell({"--folder", out.string(), Track('F', 2)}), 0);
    ASSERT_TRUE(WaitFor([&] { return FilesIn(out, ".mp3").size() == 1; }));
    EXPECT_EQ(ExchangeArea().driveLetter, 0);
    ExchangeArea area;
    ReadExchangeSection(area);
    EXPECT_EQ(area.driveLetter, 'F');
    EXPECT_EQ(area.RequestedTracks(), std::vector<int>{2});
}

TEST_F(ShellProcessTest, ExtractWithTheProgramNotRunningStartsItWithTheCommandLine) {
    InsertDisc('E', 3);
    // First a stand-in program that records how it was started.
    const fs::path fake = env_.home().path("fake");
    test::WriteFile(fake / "velmora", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"$(dirname \"$0\")/started\"\n");
    fs::permissions(fake / "velmora", fs::perms::owner_all);
    ASSERT_TRUE(platform::RegistrySetString(platform::RegistryRoot::CurrentUser, shell::kSetupKey, shell::kSetupValue,
                                            fake.string()));
    const fs::path out = env_.home().path("my rips");
    EXPECT_EQ(Shell({"--folder", out.string(), Track('E', 3), Track('E', 1)}), 0);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(fake / "started"); }));
    WaitFor([&] { return test::ReadFile(fake / "started").find('\n', 2) != std::string::npos; }, 2);
    EXPECT_EQ(test::ReadFile(fake / "started"), "1\n-A3,1  -DE -F" + out.string() + "\n");

    // Then the real program: it starts, ticks the two tracks and rips them.
    ASSERT_TRUE(platform::RegistrySetString(platform::RegistryRoot::CurrentUser, shell::kSetupKey, shell::kSetupValue,
                                            bin_));
    EXPECT_EQ(Shell({"--folder", out.string(), Track('E', 3), Track('E', 1)}), 0);
    ASSERT_TRUE(WaitFor([&] { return FilesIn(out, ".mp3").size() == 2; }));
}

TEST_F(ShellProcessTest, FileRequestsStartTheProgramOrReachIt) {
    InsertDisc('E', 1);  // a machine without a drive would greet the user with a message first
    const fs::path in = env_.home().path("in");
    for (const char* name : {"one.wav", "two.wav"}) test::WriteFile(in / name, WavBytes());
    // Not running: the request waits in the area and the started program takes it.
    const fs::path mp3s = env_.home().path("mp3s");
    EXPECT_EQ(Shell({"--folder", mp3s.string(), (in / "two.wav").string(), (in / "one.wav").string()}), 0);
    ASSERT_TRUE(WaitFor([&] { return FilesIn(mp3s, ".mp3").size() == 2; }));
    ASSERT_TRUE(WaitFor(ProgramReady));
    EXPECT_TRUE(WaitFor([] {
        ExchangeArea a;
        return ReadExchangeSection(a) && a.files.empty() && a.trackCount == 0;
    })) << "the request was taken and the area cleared";

    // Running, and busy: the encode job's result page stays open until the user closes it,
    // so a decode request waits in the area and nothing takes it.
    const fs::path wavs = env_.home().path("wavs");
    std::vector<std::string> args{"--folder", wavs.string()};
    for (const auto& name : FilesIn(mp3s, ".mp3")) args.push_back((mp3s / name).string());
    EXPECT_EQ(Shell(args), 0);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ExchangeArea waiting;
    ReadExchangeSection(waiting);
    EXPECT_EQ(waiting.files.size(), 2u);
    EXPECT_EQ(waiting.fileKind, exchange::kDecodeMp3);
    EXPECT_TRUE(FilesIn(wavs, ".wav").empty());
}

TEST_F(ShellProcessTest, RefusedSelectionsExitWithAMessage) {
    InsertDisc('E', 1);
    const fs::path in = env_.home().path("in");
    test::WriteFile(in / "a.wav", WavBytes());
    test::WriteFile(in / "b.mp3", "x");
    test::WriteFile(in / "off.cda", test::ReadFile(Track('E', 1)));
    std::vector<std::string> many;
    for (int i = 0; i < 101; ++i) many.push_back((in / "a.wav").string());
    for (const auto& args : std::vector<std::vector<std::string>>{
             many, {(in / "a.wav").string(), (in / "b.mp3").string()}, {in.string()}, {(in / "off.cda").string()}})
        EXPECT_EQ(Shell(args), 2);
    EXPECT_FALSE(platform::IsSingleInstanceLockHeld()) << "nothing was started";
}

TEST_F(ShellProcessTest, AStaleWindowOfACrashedProgramAndBadInputDoNotStopTheNextRequest) {
    InsertDisc('E', 1);
    const fs::path in = env_.home().path("in");
    test::WriteFile(in / "a.wav", WavBytes());
    StartProgram();
    ExchangeArea area;
    ReadExchangeSection(area);
    const platform::WindowHandle stale = area.mainWindow;

    // Datagrams of the wrong size or for no message of ours are dropped.
    const int s = socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un to{};
    to.sun_family = AF_UNIX;
    std::snprintf(to.sun_path, sizeof to.sun_path, "%s", platform::ProcessMessageSocketPath(stale).c_str());
    std::uint8_t bytes[21] = {};
    platform::PutLE32(bytes, 0x0480);  // the window's own "run Extract"
    for (std::size_t size : {std::size_t{3}, std::size_t{20}, std::size_t{21}})
        sendto(s, bytes, size, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    close(s);

    // The program crashes; its handle stays in an area cut short.
    kill(programs_.back(), SIGKILL);
    waitpid(programs_.back(), nullptr, 0);
    programs_.pop_back();
    ASSERT_EQ(truncate(("/dev/shm" + env_.areaName()).c_str(), 100), 0);

    const fs::path out = env_.home().path("out");
    EXPECT_EQ(Shell({"--folder", out.string(), (in / "a.wav").string()}), 0);
    ASSERT_TRUE(WaitFor([&] { return FilesIn(out, ".mp3").size() == 1; }));
}

// A file name that is not UTF-8, as file managers hand over from older disks, is the same
// bytes from the selection through the area to the job and its output.
TEST_F(ShellProcessTest, NamesThatAreNotUtf8StayTheirBytes) {
    InsertDisc('E', 1);
    const fs::path in = env_.home().path("in");
    const std::string latin1 = "caf\xe9";
    test::WriteFile(in / (latin1 + ".wav"), WavBytes());
    StartProgram();
    const fs::path out = env_.home().path("out");
    EXPECT_EQ(Shell({"--folder", out.string(), (in / (latin1 + ".wav")).string()}), 0);
    ASSERT_TRUE(WaitFor([&] { return FilesIn(out, ".mp3").size() == 1; }));
    EXPECT_EQ(FilesIn(out, ".mp3")[0], latin1 + ".MP3");
}

// What an earlier run left in the area (a request that waited while the window was busy,
// the drop folder of an extract request) is not carried out by the next start.
TEST_F(ShellProcessTest, RequestsLeftByAnEarlierRunAreNotCarriedOut) {
    InsertDisc('E', 1);
    const fs::path in = env_.home().path("in");
    test::WriteFile(in / "a.wav", WavBytes());
    const fs::path stale = env_.home().path("stale");
    ExchangeArea left;
    left.mainWindow = 0x00010001;
    left.folder = stale.string();
    left.files = {(in / "a.wav").string()};
    ASSERT_TRUE(CreateAndUpdateExchangeSection([&](std::uint8_t* b) { WriteExchangeArea(left, b); }));
    StartProgram();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_FALSE(fs::exists(stale)) << "neither the job nor its folder";
    ExchangeArea area;
    ASSERT_TRUE(ReadExchangeSection(area));
    EXPECT_TRUE(area.files.empty());
    EXPECT_TRUE(area.folder.empty());
}

// A program that holds the lock but does not read its socket (hung, or busy for long): the
// request cannot be delivered, and the user is told instead of nothing happening.
TEST_F(ShellProcessTest, ARequestThatCannotBeDeliveredIsReported) {
    InsertDisc('E', 1);
    const fs::path in = env_.home().path("in");
    test::WriteFile(in / "a.wav", WavBytes());
    platform::SingleInstanceLock lock;
    ASSERT_EQ(lock.Acquire(), platform::SingleInstanceLock::Result::Acquired);
    constexpr platform::WindowHandle kHung = 0x7FFF0010;
    const int hung = socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    platform::ProcessMessageSocketPath(kHung).copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(bind(hung, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    while (platform::PostToOtherProcess(kHung, 0x0BD1, 0, 0)) {
    }
    ASSERT_TRUE(CreateAndUpdateExchangeSection([](std::uint8_t* b) { platform::PutLE32(b, kHung); }));

    const fs::path log = env_.home().root() / "spawned-programs.log";
    EXPECT_EQ(Shell({(in / "a.wav").string()}), 0);
    EXPECT_NE(test::ReadFile(log).find(shell::kNotDeliveredText), std::string::npos);
    close(hung);
}

// A file manager's action has no terminal: a refused selection is shown on the desktop.
TEST_F(ShellProcessTest, ARefusedSelectionIsShownAsANotification) {
    const fs::path tools = env_.home().path("tools");
    test::WriteFile(tools / "notify-send", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/shown\"\n");
    fs::permissions(tools / "notify-send", fs::perms::owner_all);
    const std::string path = std::getenv("PATH");
    setenv("PATH", (tools.string() + ":" + path).c_str(), 1);
    setenv("DISPLAY", ":97", 1);
    const int status = Shell({env_.home().path("nothing.txt").string()});
    setenv("PATH", path.c_str(), 1);
    unsetenv("DISPLAY");
    EXPECT_EQ(status, 2);
    EXPECT_NE(test::ReadFile(tools / "shown").find("The selection was refused."), std::string::npos);
}

// Registration that could not put the actions in place fails with a message.
TEST_F(ShellProcessTest, RegisterReportsWhatItCouldNotInstall) {
    fs::create_directories(env_.home().path("data/nautilus/scripts/Velmora"));
    EXPECT_EQ(Shell({"--register"}), 1);
    EXPECT_NE(test::ReadFile(env_.home().root() / "spawned-programs.log").find("is not Velmora's"), std::string::npos);
    fs::remove(env_.home().path("data/nautilus/scripts/Velmora"));
    EXPECT_EQ(Shell({"--register"}), 0);
    EXPECT_EQ(Shell({"--unregister"}), 0);
}

}  // namespace
}  // namespace velmora
