// velmora-cli as a user runs it: output, exit status, Ctrl+C.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonArray>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/files.h"
#include "tests/support/temp_home.h"
#include "tests/support/virtual_drive.h"

namespace velmora {
namespace {

struct Result {
    int status = -1;
    std::string out;
};

// Runs velmora-cli with `arguments` (shell words) and collects its standard output, and
// its error output too when asked.
Result Cli(const std::string& arguments, bool withErrors = false) {
    Result r;
    const std::string command = test::BinDir() + "/velmora-cli " + arguments + (withErrors ? " 2>&1" : " 2>/dev/null");
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return r;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) r.out.append(buf, n);
    const int status = ::pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

class CliTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("CORVANE_DRIVES", home_.path("drives").c_str(), 1); }
    void TearDown() override { unsetenv("CORVANE_DRIVES"); }
    // A one-track disc of `seconds` of quiet noise in drive E.
    void InsertDisc(int seconds, const std::string& driveOptions) {
        std::string audio(static_cast<std::size_t>(seconds) * 75 * 2352, '\0');
        for (std::size_t i = 0; i < audio.size(); i += 7) audio[i] = static_cast<char>(i % 13);
        test::WriteFile(home_.path("disc/disc.bin"), audio);
        test::WriteFile(home_.path("disc/disc.cue"), "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
        ASSERT_EQ(test::CorvaneDrive("add E " + driveOptions), 0);
        ASSERT_EQ(test::CorvaneDrive("insert E " + home_.path("disc/disc.cue").string()), 0);
    }
    test::TempHome home_;
};

TEST_F(CliTest, ConfigPrintsTheSaveOrderAndJson) {
    const Result ini = Cli("config");
    EXPECT_EQ(ini.status, 0);
    EXPECT_EQ(ini.out.rfind("[MP3]\nMP3Encoder=0\n", 0), 0u);
    EXPECT_NE(ini.out.find("\n[Misc]\n"), std::string::npos);
    const Result json = Cli("config --json");
    EXPECT_EQ(json.status, 0);
    EXPECT_NE(json.out.find("\"BitRate\": 8"), std::string::npos);
    EXPECT_NE(json.out.find("\"NamingRule\": \"<number>-<title>\""), std::string::npos);
    EXPECT_NE(json.out.find("\"ProgramFolder\": \"" + home_.home() + "\""), std::string::npos);
    EXPECT_FALSE(platform::FileExists(home_.home() + "Settings.ini"));
    EXPECT_EQ(Cli("config --save").status, 0);
    EXPECT_TRUE(platform::FileExists(home_.home() + "Settings.ini"));

    // A save that cannot write the file is a failure, not a silent success.
    std::filesystem::remove(home_.home() + "Settings.ini");
    std::filesystem::create_directory(home_.home() + "Settings.ini");
    EXPECT_EQ(Cli("config --save").status, 1);
}

TEST_F(CliTest, ExitStatusSaysHowTheJobEnded) {
    EXPECT_EQ(Cli("config --bogus").status, 2);
    EXPECT_EQ(Cli("encode").status, 2);
    EXPECT_EQ(Cli("encode " + home_.path("missing.wav").string()).status, 1);
    EXPECT_EQ(Cli("toc").status, 1);  // no drive
    InsertDisc(3, "--type 0");
    const Result rip = Cli("rip -D E -F " + home_.path("out").string());
    EXPECT_EQ(rip.status, 0);
    EXPECT_NE(rip.out.find(home_.path("out").string() + "/01-Track 1.MP3\n"), std::string::npos);
}

// Disc titles are outside data: escape sequences and bytes that are not UTF-8 must not
// reach the terminal, a file name or the JSON output as they are.
TEST_F(CliTest, DiscTextWithControlCharactersStaysHarmless) {
    InsertDisc(2, "--type 0");
    const Result plain = Cli("toc -D E --json");
    ASSERT_EQ(plain.status, 0);
    const QString discId = QJsonDocument::fromJson(QByteArray::fromStdString(plain.out)).object()["discId"].toString();
    ASSERT_FALSE(discId.isEmpty()) << plain.out;
    test::WriteFile(home_.home() + "db/" + discId.toStdString() + ".db",
                    "[TRACKS]\n01=Evil\x1b]0;owned\x07 \xff\xfe\xc2\x9b title\n");

    const Result json = Cli("toc -D E --json");
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(json.out), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json.out;
    EXPECT_EQ(doc.object()["tracks"].toArray()[0].toObject()["title"].toString(),
              QString::fromUtf8("Evil\x1b]0;owned\x07 \uFFFD\uFFFD\xC2\x9B title"));

    const Result text = Cli("toc -D E");
    EXPECT_NE(text.out.find("Evil\\x1b]0;owned\\x07 \\xff\\xfe\\u009b title"), std::string::npos) << text.out;

    const Result rip = Cli("rip -D E -F " + home_.path("out").string(), true);
    EXPECT_EQ(rip.status, 0) << rip.out;
    EXPECT_EQ((rip.out + text.out + json.out).find_first_of("\x1b\x07"), std::string::npos) << rip.out;
    EXPECT_NE(rip.out.find("Extracting Evil\\x1b]0;owned"), std::string::npos) << rip.out;
    EXPECT_TRUE(platform::FileExists(home_.path("out").string() + "/01-Evil ]0;owned  \xff\xfe  title.MP3"));
}

TEST_F(CliTest, CtrlCCancelsTheJobAndExitsWith130) {
    InsertDisc(20, "--type 0 --speed 2x");  // ten seconds of reading
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        const std::string cli = test::BinDir() + "/velmora-cli";
        const std::string out = home_.path("out").string();
        ::execl(cli.c_str(), cli.c_str(), "rip", "-F", out.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Wait until the extraction holds its temporary file (the job is running, Ctrl+C is
    // handled), then interrupt it. The file has no name: it shows only among the
    // process's open descriptors.
    auto extracting = [&] {
        std::error_code error;
        for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
            const std::string target = std::filesystem::read_symlink(fd.path(), error).string();
            if (!error && target.rfind(home_.root().string(), 0) == 0 && target.find(" (deleted)") != std::string::npos)
                return true;
        }
        return false;
    };
    for (int i = 0; i < 400 && !extracting(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(extracting());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ::kill(pid, SIGINT);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_FALSE(platform::FileExists(home_.path("out/01-Track 1.MP3").string()));
}

}  // namespace
}  // namespace velmora
