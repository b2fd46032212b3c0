// velmora-cli cddb against the project's own server: a query that saves the names into the
// disc database, candidates, a test-mode submission, and what it says without a server.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <cstdio>
#include <sys/wait.h>
#include <thread>

#include "cddb/cddb_user.h"
#include "discinfo/disc_database.h"
#include "platform/ini_profile.h"
#include "tests/cddb/cddb_test_server.h"
#include "tests/support/temp_home.h"
#include "tests/support/virtual_drive.h"

namespace velmora {
namespace {

constexpr std::uint32_t kDiscId = 0x02000201;  // one two-second track

struct Result {
    int status = -1;
    std::string out;
};

// Runs velmora-cli on a thread of its own while this thread keeps the server answering.
Result Cli(const std::string& arguments) {
    Result r;
    std::atomic<bool> done{false};
    std::thread runner([&] {
        const std::string command = test::BinDir() + "/velmora-cli " + arguments + " 2>&1";
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buf[4096];
            std::size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) r.out.append(buf, n);
            const int status = ::pclose(pipe);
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
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "cddb_tests";
            static char* argv[] = {name, nullptr};
            new QCoreApplication(argc, argv);
        }
        server_ = std::make_unique<test::CddbTestServer>();
        setenv("VELMORA_CDDB_URL", server_->Url().c_str(), 1);
        setenv("CORVANE_DRIVES", home_.path("drives").c_str(), 1);
        std::string audio(2 * 75 * 2352, '\0');
        test::WriteFile(home_.path("disc/disc.bin"), audio);
        test::WriteFile(home_.path("disc/disc.cue"), "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
        ASSERT_EQ(test::CorvaneDrive("add E --type 0"), 0);
        ASSERT_EQ(test::CorvaneDrive("insert E " + home_.path("disc/disc.cue").string()), 0);
    }
    void TearDown() override {
        unsetenv("VELMORA_CDDB_URL");
        unsetenv("CORVANE_DRIVES");
    }
    void Add(const std::string& category, const std::string& dtitle, const std::string& title) {
        server_->AddRecord(category, kDiscId, test::XmcdRecordText({150}, 4, kDiscId, dtitle, {"TTITLE0=" + title}));
    }
    test::TempHome home_;
    std::unique_ptr<test::CddbTestServer> server_;
};

TEST_F(CddbCliTest, QuerySavesTheExactMatchAsTheWizardDoes) {
    Add("rock", "Nightjar / Low Orbit", "Perigee ✓");
    const Result r = Cli("cddb query -D E --save");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Nightjar / Low Orbit (1998, Rock) [rock 02000201]"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("01  Perigee ✓"), std::string::npos) << r.out;
    const std::string db = DiscDatabasePath(kDiscId);
    EXPECT_EQ(platform::GetProfileString(db, "DISC", "ARTIST", "", 256), "Nightjar");
    EXPECT_EQ(platform::GetProfileString(db, "TRACKS", "01", "", 256), "Perigee ✓");
    // The user's login name says hello when nobody registered.
    ASSERT_FALSE(server_->Hellos().empty());
    EXPECT_EQ(server_->Hellos()[0].find("Velmora"), server_->Hellos()[0].find(" localhost ") + 11);
}

TEST_F(CddbCliTest, CandidatesArePrintedAndOneCanBePicked) {
    Add("rock", "First / One", "a");
    Add("misc", "Second / Two", "b");
    const Result list = Cli("cddb query -D E --json");
    EXPECT_EQ(list.status, 0);
    EXPECT_NE(list.out.find("\"match\": \"several\""), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("\"title\": \"Two\""), std::string::npos);
    const Result picked = Cli("cddb query -D E --pick 2 --json");
    EXPECT_EQ(picked.status, 0) << picked.out;
    EXPECT_NE(picked.out.find("\"category\": \"misc\""), std::string::npos) << picked.out;
    EXPECT_EQ(Cli("cddb query -D E --pick 3").status, 1);
}

TEST_F(CddbCliTest, SubmitNeedsAnAddressAndTitlesThenSendsInTestMode) {
    Result r = Cli("cddb submit -D E --test");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("e-mail"), std::string::npos) << r.out;
    ASSERT_TRUE(cddb::SaveCddbUser({"Tester", "tester@example.org"}));
    r = Cli("cddb submit -D E --test");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Please input the CD Artist!"), std::string::npos) << r.out;
    // Names from a query, then the submission.
    Add("rock", "Nightjar / Low Orbit", "Perigee");
    ASSERT_EQ(Cli("cddb query -D E --save").status, 0);
    r = Cli("cddb submit -D E --test");
    EXPECT_EQ(r.status, 0) << r.out;
    ASSERT_EQ(server_->Submissions().size(), 1u);
    EXPECT_EQ(server_->Submissions()[0].headers.at("submit-mode"), "test");
    EXPECT_NE(server_->Submissions()[0].body.find("TTITLE0=Perigee"), std::string::npos);
}

TEST_F(CddbCliTest, FailuresSayWhyAndGenresList) {
    setenv("VELMORA_CDDB_URL", "http://127.0.0.1:1/~cddb/cddb.cgi", 1);
    const Result r = Cli("cddb query -D E");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Command completed with FAILED result: CDDB server can't be found.."), std::string::npos) << r.out;
    const Result g = Cli("cddb genres");
    EXPECT_EQ(g.status, 0);
    EXPECT_NE(g.out.find("120  Miscellaneous"), std::string::npos) << g.out;
    EXPECT_EQ(Cli("cddb frobnicate").status, 2);
}

}  // namespace
}  // namespace velmora
