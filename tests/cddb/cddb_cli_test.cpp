// velmora-cli cddb against the project's own server: a query that saves the names into the
// disc database, candidates, a test-mode submission, and what it says without a server.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSysInfo>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <thread>

#include "cddb/cddb_user.h"
#include "discinfo/disc_database.h"
#include "platform/ini_profile.h"
#include "tests/cddb/cddb_test_server.h"
#include "tests/support/temp_home.h"
#include "tests/support/virtual_drive.h"

namespace velmora {
namespace {

// The one-track disc that the cue sheet in SetUp describes; every record the server gets in this
// file is filed under this id.
constexpr std::uint32_t kDiscId = 0x02000201;  // one two-second track

// Outcome of one CLI run: status holds the exit code, or -1 when the process could not be started
// or did not exit normally, and out holds stdout and stderr together.
struct Result {
    int status = -1;
    std::string out;
};

// Runs velmora-cli on a thread of its own while this thread keeps the server answering.
Result Cli(const std::string& arguments) {
    Result r;
    std::atomic<bool> done{false};
    // The child is read on a worker thread because the test server answers through this thread's
    // Qt event loop; a blocking read here would leave the CLI's requests unanswered.
    std::thread runner([&] {
        // "2>&1" folds stderr into the pipe, so error messages land in out next to normal output.
        const std::string command = test::BinDir() + "/velmora-cli " + arguments + " 2>&1";
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buf[4096];
            std::size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) r.out.append(buf, n);
            const int status = ::pclose(pipe);
            // WIFEXITED and WEXITSTATUS decode the wait status from pclose; a death by signal maps
            // to -1, the same as a failed popen.
            r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    runner.join();
    return r;
}

class CddbCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Only one QCoreApplication may exist in a process, so later tests reuse the first; the
        // statics keep argc and argv alive for the application's whole lifetime, as Qt requires.
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "cddb_tests";
            static char* argv[] = {name, nullptr};
            new QCoreApplication(argc, argv);
        }
        server_ = std::make_unique<test::CddbTestServer>();
        // Each test gets a fresh server, and the CLI process inherits its address through the
        // environment.
        setenv("VELMORA_CDDB_URL", server_->Url().c_str(), 1);
        setenv("CORVANE_DRIVES", home_.path("drives").c_str(), 1);
        // Two seconds of silent CD audio: 2 × 75 sectors per second × 2352 bytes per raw sector =
        // 352,800 bytes.
        std::string audio(2 * 75 * 2352, '\0');
        test::WriteFile(home_.path("disc/disc.bin"), audio);
        test::WriteFile(home_.path("disc/disc.cue"), "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
        // Adds virtual drive E and loads the cue sheet into it, so "-D E" in every command reads
        // this one-track disc.
        ASSERT_EQ(test::CorvaneDrive("add E --type 0"), 0);
        ASSERT_EQ(test::CorvaneDrive("insert E " + home_.path("disc/disc.cue").string()), 0);
    }
    void TearDown() override {
        unsetenv("VELMORA_CDDB_URL");
        unsetenv("CORVANE_DRIVES");
    }
    void Add(const std::string& category, const std::string& dtitle, const std::string& title) {
        // Each record shares kDiscId and one track at frame 150; only the category, DTITLE and
        // single TTITLE line differ between calls.
        server_->AddRecord(category, kDiscId, test::XmcdRecordText({150}, 4, kDiscId, dtitle, {"TTITLE0=" + title}));
    }
    test::TempHome home_;
    std::unique_ptr<test::CddbTestServer> server_;
};

TEST_F(CddbCliTest, QuerySavesTheExactMatchAsTheWizardDoes) {
    Add("rock", "Nightjar / Low Orbit", "Perigee ✓");
    // --save writes the matched names into the local disc database, which is then read back
    // through the profile file.
    const Result r = Cli("cddb query -D E --save");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Nightjar / Low Orbit (1998, Rock) [rock 02000201]"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("01  Perigee ✓"), std::string::npos) << r.out;
    const std::string db = DiscDatabasePath(kDiscId);
    EXPECT_EQ(platform::GetProfileString(db, "DISC", "ARTIST", "", 256), "Nightjar");
    EXPECT_EQ(platform::GetProfileString(db, "TRACKS", "01", "", 256), "Perigee ✓");
    // Nobody registered: the login name on this machine says hello, and the user hears
    // that the public server wants an address.
    ASSERT_FALSE(server_->Hellos().empty());
    const std::string host = QSysInfo::machineHostName().toStdString();
    // An empty host name falls back to "localhost"; the spaces around it keep the match to one
    // whole field of the hello.
    EXPECT_NE(server_->Hellos()[0].find(" " + (host.empty() ? std::string("localhost") : host) + " Velmora "),
              std::string::npos)
        << server_->Hellos()[0];
    EXPECT_NE(r.out.find("no e-mail address is registered"), std::string::npos) << r.out;
}

TEST_F(CddbCliTest, CandidatesArePrintedAndOneCanBePicked) {
    Add("rock", "First / One", "a");
    Add("misc", "Second / Two", "b");
    // Two categories under one disc id make the query ambiguous, so the JSON reports several
    // matches instead of one record.
    const Result list = Cli("cddb query -D E --json");
    EXPECT_EQ(list.status, 0);
    EXPECT_NE(list.out.find("\"match\": \"several\""), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("\"title\": \"Two\""), std::string::npos);
    // --pick counts the listed candidates from 1: 2 selects the misc record, and 3, past the two
    // candidates, makes the CLI exit with 1.
    const Result picked = Cli("cddb query -D E --pick 2 --json");
    EXPECT_EQ(picked.status, 0) << picked.out;
    EXPECT_NE(picked.out.find("\"category\": \"misc\""), std::string::npos) << picked.out;
    EXPECT_EQ(Cli("cddb query -D E --pick 3").status, 1);
}

TEST_F(CddbCliTest, SubmitNeedsAnAddressAndTitlesThenSendsInTestMode) {
    // The checks run in order, first the registered e-mail address, then the disc's names, and
    // each fails with status 1 before anything is sent.
    Result r = Cli("cddb submit -D E --test");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("e-mail"), std::string::npos) << r.out;
    ASSERT_TRUE(cddb::SaveCddbUser({"Tester", "tester@example.org"}));
    r = Cli("cddb submit -D E --test");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Please input the CD Artist!"), std::string::npos) << r.out;
    // Names from a query, then the submission.
    Add("rock", "Nightjar / Low Orbit", "Perigee");
    // The saved query fills the disc database with names, which meets the second precondition.
    ASSERT_EQ(Cli("cddb query -D E --save").status, 0);
    r = Cli("cddb submit -D E --test");
    EXPECT_EQ(r.status, 0) << r.out;
    ASSERT_EQ(server_->Submissions().size(), 1u);
    EXPECT_EQ(server_->Submissions()[0].headers.at("submit-mode"), "test");
    EXPECT_NE(server_->Submissions()[0].body.find("TTITLE0=Perigee"), std::string::npos);
    // The record read by the query is corrected, one revision on (its cache outlives the
    // process that read it).
    EXPECT_NE(server_->Submissions()[0].body.find("# Revision: 4\n"), std::string::npos);
}

TEST_F(CddbCliTest, CtrlCCancelsTheQueryAndExits130) {
    // The server stays silent on the query, so the CLI is still waiting when the interrupt
    // arrives.
    server_->SetFault(test::CddbTestServer::Fault::Silent, "cddb query");
    const std::string out = home_.path("cli.out").string();
    const std::string cli = test::BinDir() + "/velmora-cli";
    // posix_spawn is used instead of Cli() because the test needs the child's pid to send SIGINT,
    // and output goes to a file since no thread reads a pipe here.
    const char* argv[] = {cli.c_str(), "cddb", "query", "-D", "E", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // stderr is duplicated onto the file opened for stdout, so both streams end up in cli.out.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, cli.c_str(), &actions, nullptr, const_cast<char* const*>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    auto queried = [&] {
        for (const std::string& c : server_->Commands())
            if (c.rfind("cddb query", 0) == 0) return true;
        return false;
    };
    QElapsedTimer timer;
    timer.start();
    while (!queried() && timer.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(queried());
    ::kill(pid, SIGINT);
    timer.restart();
    int status = 0;
    // WNOHANG keeps the server's events flowing while the child is awaited for up to 5 s; after
    // that the child is killed so the test cannot hang, and the assertions below then fail.
    while (::waitpid(pid, &status, WNOHANG) == 0 && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (timer.elapsed() >= 5000) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal";
    EXPECT_EQ(WEXITSTATUS(status), 130) << test::ReadFile(out);
    // The timer was restarted when the signal was sent, so this bounds how long the CLI took to
    // exit after SIGINT.
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_NE(test::ReadFile(out).find("command cancelled before completion"), std::string::npos) << test::ReadFile(out);
}

TEST_F(CddbCliTest, FailuresSayWhyAndGenresList) {
    // Nothing listens on port 1 of the loopback address, which gives the case of no server.
    setenv("VELMORA_CDDB_URL", "http://127.0.0.1:1/~cddb/cddb.cgi", 1);
    const Result r = Cli("cddb query -D E");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Command completed with FAILED result: CDDB server can't be found.."), std::string::npos) << r.out;
    const Result g = Cli("cddb genres");
    EXPECT_EQ(g.status, 0);
    // The genre list prints with status 0 even though the server URL points nowhere at this point.
    EXPECT_NE(g.out.find("120  Miscellaneous"), std::string::npos) << g.out;
    // An unknown subcommand exits with 2, apart from the status 1 of a command that failed.
    EXPECT_EQ(Cli("cddb frobnicate").status, 2);
}

}  // namespace
}  // namespace velmora
