// The CDDB control against the project's own server on the loopback address: lookups of
// every outcome, candidates, submissions, the cache, the proxy, cancel, and the server
// misbehaving in each way it can.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>
#include <deque>
#include <filesystem>

#include "app/settings.h"
#include "cddb/cddb_apply.h"
#include "cddb/cddb_control.h"
#include "cddb/cddb_errors.h"
#include "cddb/cddb_options.h"
#include "tests/cddb/cddb_test_server.h"
#include "tests/support/temp_home.h"

namespace velmora::cddb {
namespace {

using test::CddbTestServer;
using Fault = CddbTestServer::Fault;

// Creates the QCoreApplication on first use unless one already exists, and returns whichever is
// current; the statics keep argc and argv alive, as Qt requires.
QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "cddb_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    return app ? *app : *QCoreApplication::instance();
}

// Each track's frame offset, then the lead-out: three offsets and 600 / 75 = 8 seconds give the
// query "cddb query 0c000603 3 150 300 450 8" checked in the first test.
constexpr const char* kExactToc = "150 300 450 600";          // 0c000603
// Same track count as kExactToc, but under a disc id that two server records share, one in rock
// and one in misc.
constexpr const char* kSeveralToc = "150 375 600 825";        // 0f000903
// No record is added for this table of contents, so its lookup ends in no match.
constexpr const char* kUnknownToc = "150 1000 2000 3000";

class CddbControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        server_ = std::make_unique<CddbTestServer>();
        setenv("VELMORA_CDDB_URL", server_->Url().c_str(), 1);
        // The records are added in SetUp, so every test starts with the same three records on a
        // fresh server.
        server_->AddRecord("rock", 0x0c000603,
                           test::XmcdRecordText({150, 300, 450}, 8, 0x0c000603, "Nightjar / Low Orbit",
                                                {"TTITLE0=Perigee", "TTITLE1=Apogee", "TTITLE2=Re-entry"}));
        server_->AddRecord("rock", 0x0f000903,
                           test::XmcdRecordText({150, 375, 600}, 11, 0x0f000903, "First / Candidate",
                                                {"TTITLE0=a", "TTITLE1=b", "TTITLE2=c"}));
        server_->AddRecord("misc", 0x0f000903,
                           test::XmcdRecordText({150, 375, 600}, 11, 0x0f000903, "Various / Second Candidate",
                                                {"TTITLE0=Ann / Song", "TTITLE1=Bo / Tune", "TTITLE2=Cy / Air"}, "2003",
                                                "Pop"));
        // A registered user with an address, so hellos carry it and submissions are allowed until
        // a test clears it.
        SaveCddbUser({"Tester", "tester@example.org"});
        control_ = std::make_unique<CCDDBControl>();
        // Completions queue in done_, and Next takes them in order; progress reports are only
        // collected.
        control_->SetEventSinks([this](const CompletionArgs& a) { done_.push_back(a); },
                                [this](const ProgressArgs& p) { progress_.push_back(p); });
        // Each test caches under its own temporary home, so no answer cached in one test is served
        // in another.
        settings_.CACHEDIRECTORY = home_.path("cache").string() + "/";
        // One second, the idle time-out that the misbehaviour cases run into.
        settings_.ServerTimeout = 1000;
        ApplyCddbOptions(*control_, settings_);
    }
    void TearDown() override {
        control_.reset();
        unsetenv("VELMORA_CDDB_URL");
    }

    // The next completion, waiting up to `ms`; code -1 when none came.
    CompletionArgs Next(int ms = 5000) {
        QElapsedTimer timer;
        // Events must be served while waiting, because the control's callbacks and the test server
        // both run on this thread's event loop.
        timer.start();
        while (done_.empty() && timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (done_.empty()) return CompletionArgs{-1, -1, {}};
        CompletionArgs a = done_.front();
        done_.pop_front();
        return a;
    }
    CompletionArgs Lookup(const char* toc) {
        // LookupToc returns before any answer; the result comes later through the completion sink,
        // so Lookup waits for it with Next.
        control_->LookupToc(toc, 1);
        return Next();
    }

    test::TempHome home_;
    std::unique_ptr<CddbTestServer> server_;
    std::unique_ptr<CCDDBControl> control_;
    AppSettings settings_;
    std::deque<CompletionArgs> done_;
    std::vector<ProgressArgs> progress_;
};

TEST_F(CddbControlTest, ExactMatchComesWithTheWholeDisc) {
    const CompletionArgs a = Lookup(kExactToc);
    EXPECT_EQ(a.code, completion::kLookup);
    EXPECT_EQ(a.status, 0);
    // For a lookup, value.number carries the kind of match; a full-disc fetch carries its record
    // in value.disc instead.
    EXPECT_EQ(a.value.number, kExactMatch);
    const DiscPtr disc = control_->ExactMatch();
    ASSERT_TRUE(disc);
    EXPECT_EQ(disc->artist, "Nightjar");
    EXPECT_EQ(disc->title, "Low Orbit");
    // The record filed under rock comes back with genre code "108", which GenreById maps to the
    // name Rock.
    EXPECT_EQ(disc->genreCode, "108");
    EXPECT_EQ(control_->GenreById(disc->genreCode).name, "Rock");
    ASSERT_EQ(disc->NumberOfTracks(), 3);
    EXPECT_EQ(disc->Track(3)->title, "Re-entry");
    // Tracks are numbered from 1, and a number past the last gives nullptr.
    EXPECT_EQ(disc->Track(4), nullptr);
    // Exactly two commands: the query, then a read of the single match by its category and id, so
    // an exact match arrives whole.
    ASSERT_EQ(server_->Commands().size(), 2u);
    EXPECT_EQ(server_->Commands()[0], "cddb query 0c000603 3 150 300 450 8");
    EXPECT_EQ(server_->Commands()[1], "cddb read rock 0c000603");
    // The registered address says hello, split at its '@' as user and host.
    EXPECT_EQ(server_->Hellos()[0].rfind("tester example.org Velmora ", 0), 0u) << server_->Hellos()[0];
    EXPECT_FALSE(progress_.empty());
    // The first progress report is the connection attempt.
    EXPECT_EQ(progress_.front().state, progress::kConnecting);
}

TEST_F(CddbControlTest, CandidatesAndTheFetchOfTheChosenOne) {
    const CompletionArgs a = Lookup(kSeveralToc);
    ASSERT_EQ(a.value.number, kSeveralMatches);
    const auto list = control_->MatchList();
    // Candidates are numbered from 1 in the server's order: Item(1) is the rock record, Item(2)
    // the misc one.
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(list->Item(1)->artist, "First");
    EXPECT_EQ(list->Item(2)->title, "Second Candidate");
    // Reads the chosen candidate by its category and id; the answer ends in a kFullDisc completion
    // rather than kLookup.
    control_->FetchFullDisc(list->Item(2), 1);
    const CompletionArgs full = Next();
    EXPECT_EQ(full.code, completion::kFullDisc);
    ASSERT_EQ(full.status, 0);
    ASSERT_TRUE(full.value.disc);
    EXPECT_EQ(server_->Commands().back(), "cddb read misc 0f000903");
    // A compilation: each track names its own artist.
    EXPECT_EQ(full.value.disc->perTrack, 1);
    EXPECT_EQ(full.value.disc->Track(2)->artist, "Bo");
    EXPECT_EQ(full.value.disc->Track(2)->title, "Tune");
    // The code follows the record's DGENRE, Pop, rather than the misc category it is filed under.
    EXPECT_EQ(full.value.disc->genreCode, "121");

    // No record exists for kUnknownToc, so the lookup reports kNoMatch.
    EXPECT_EQ(Lookup(kUnknownToc).value.number, kNoMatch);
}

TEST_F(CddbControlTest, EveryMisbehaviourEndsWithItsStatusAndLosesNothing) {
    struct Case {
        Fault fault;
        const char* command;
        std::int32_t status;
        // Stalling faults wait 3000 ms by default, three times the one-second server time-out set
        // in SetUp.
        int delayMs = 3000;
    };
    const Case cases[] = {
        {Fault::Silent, "cddb query", status::kTimedOut},
        {Fault::Slow, "cddb read", status::kTimedOut},
        // A byte every 300 ms never lets the idle time-out (1 s) run out; the deadline does.
        {Fault::Trickle, "cddb query", status::kTimedOut, 300},
        {Fault::Drop, "cddb query", status::kReceiveFailed},
        {Fault::Malformed, "cddb query", status::kBadSyntax},
        {Fault::Huge, "cddb read", status::kTooLarge},
        {Fault::Status500, "", status::kHttpError},
        {Fault::WrongDiscId, "cddb read", status::kMalformed},
    };
    for (const Case& c : cases) {
        // Each lookup must reach the faulty server, so any cached answer is cleared first.
        control_->ClearCache(1);
        server_->SetFault(c.fault, c.command, c.delayMs);
        const CompletionArgs a = Lookup(kExactToc);
        EXPECT_EQ(a.code, completion::kLookup);
        // The fault's number and the failure text are printed only when the status is wrong.
        EXPECT_EQ(a.status, c.status) << static_cast<int>(c.fault) << ": " << FailedCompletionText(a.status);
        // After each failure the exact match stays empty and no command is left running, so the
        // next case starts clean.
        EXPECT_FALSE(control_->ExactMatch());
        EXPECT_FALSE(control_->CommandRunning());
    }
    // The control is not stuck after all that.
    server_->SetFault(Fault::None);
    control_->ClearCache(1);
    // One clean lookup after all the faults shows the control still works.
    EXPECT_EQ(Lookup(kExactToc).value.number, kExactMatch);

    // No server at all.
    setenv("VELMORA_CDDB_URL", "http://127.0.0.1:1/~cddb/cddb.cgi", 1);
    control_->ClearCache(1);
    EXPECT_EQ(Lookup(kExactToc).status, status::kServerNotFound);
}

TEST_F(CddbControlTest, CancelEndsASlowAnswerAtOnce) {
    server_->SetFault(Fault::Silent, "cddb query");
    control_->LookupToc(kExactToc, 1);
    // No completion within 150 ms shows the lookup is still waiting on the silent server.
    EXPECT_EQ(Next(150).code, -1);
    // A second command meanwhile is refused.
    control_->LookupToc(kExactToc, 1);
    // The refused lookup gets its own completion with kBusy while the first one keeps running.
    EXPECT_EQ(Next().status, status::kBusy);
    QElapsedTimer timer;
    timer.start();
    // CancelCommand returns true while a command runs and false once none does, as the check after
    // the completion shows.
    EXPECT_TRUE(control_->CancelCommand());
    const CompletionArgs a = Next(1000);
    // Cancel must end the wait within 200 ms, well under the one-second time-out that would
    // otherwise end it.
    EXPECT_LT(timer.elapsed(), 200);
    EXPECT_EQ(a.code, completion::kLookup);
    EXPECT_EQ(a.status, status::kCancelled);
    EXPECT_FALSE(control_->CancelCommand()) << "nothing runs any more";
    // Waiting 1.5 s, past the server time-out, shows the cancelled request does not complete a
    // second time.
    EXPECT_EQ(Next(1500).code, -1) << "no second completion after the time-out";
    server_->SetFault(Fault::None);
    EXPECT_EQ(Lookup(kExactToc).value.number, kExactMatch);
}

TEST_F(CddbControlTest, TheCacheServesASecondLookupWithoutTheServer) {
    // These lookups and the fetch fill the cache with a query, a candidate list and one
    // candidate's full record.
    ASSERT_EQ(Lookup(kExactToc).value.number, kExactMatch);
    ASSERT_EQ(Lookup(kSeveralToc).value.number, kSeveralMatches);
    control_->FetchFullDisc(control_->MatchList()->Item(1), 1);
    ASSERT_EQ(Next().status, 0);
    // The request count from here on must not grow while the server answers only with errors.
    const int requests = server_->Requests();
    server_->SetFault(Fault::Status500);
    // With the server failing every request, these answers can only come from the cache.
    EXPECT_EQ(Lookup(kExactToc).value.number, kExactMatch);
    EXPECT_EQ(control_->ExactMatch()->Track(1)->title, "Perigee");
    EXPECT_EQ(Lookup(kSeveralToc).value.number, kSeveralMatches);
    control_->FetchFullDisc(control_->MatchList()->Item(1), 1);
    EXPECT_EQ(Next().status, 0);
    EXPECT_EQ(server_->Requests(), requests);

    control_->ClearCache(1);
    // Once the cache is cleared, the same lookup meets the server's 500 error.
    EXPECT_EQ(Lookup(kExactToc).status, status::kHttpError);
}

TEST_F(CddbControlTest, DamagedOrOldCachedAnswersAreAskedForAgain) {
    ASSERT_EQ(Lookup(kExactToc).value.number, kExactMatch);
    // Cache files are named after the command, read-<category>-<disc id>.cddb, under velmora-cddb
    // in the cache directory.
    const std::filesystem::path cached = home_.path("cache/velmora-cddb/read-rock-0c000603.cddb");
    ASSERT_TRUE(std::filesystem::exists(cached));
    // Damaged: cut in the middle of the record.
    test::WriteFile(cached, "210 rock 0c000603 CD database entry follows\r\nDTITLE=Nigh");
    // Exactly one request should follow, the read; the cached query answer is still usable.
    int requests = server_->Requests();
    ASSERT_EQ(Lookup(kExactToc).value.number, kExactMatch);
    EXPECT_EQ(control_->ExactMatch()->title, "Low Orbit");
    EXPECT_EQ(server_->Commands().back(), "cddb read rock 0c000603");
    EXPECT_EQ(server_->Requests(), requests + 1) << "the query itself still came from the cache";
    // The server's answer replaced the damaged file.
    requests = server_->Requests();
    ASSERT_EQ(Lookup(kExactToc).value.number, kExactMatch);
    EXPECT_EQ(server_->Requests(), requests);
    // Old answers are asked for again.
    for (const auto& entry : std::filesystem::directory_iterator(home_.path("cache/velmora-cddb")))
        std::filesystem::last_write_time(entry.path(), std::filesystem::file_time_type::clock::now() -
                                                           std::chrono::hours(24 * (CddbCache::kMaxAgeDays + 1)));
    ASSERT_EQ(Lookup(kExactToc).value.number, kExactMatch);
    EXPECT_EQ(server_->Requests(), requests + 2);
}

TEST_F(CddbControlTest, RecordsAreStoredAsUtf8AndBoundedOnReading) {
    // A server below level 6 answers in ISO-8859-1; the length in seconds is so large that
    // in frames it wraps 32 bits into a plausible lead-out (779 frames).
    constexpr const char* kToc = "150 225 300 375";  // 09000303
    // 57266241 seconds × 75 = 4,294,968,075 frames, and subtracting 2^32 = 4,294,967,296 leaves
    // the 779.
    server_->AddRecord("jazz", 0x09000303,
                       test::XmcdRecordText({150, 225, 300}, 57266241, 0x09000303, "Caf\xe9 Trio / M\xfcnchen",
                                            {"TTITLE0=Gr\xfc\xdf Gott", "TTITLE1=b", "TTITLE2=c"}));
    ASSERT_EQ(Lookup(kToc).value.number, kExactMatch);
    DiscPtr disc = control_->ExactMatch();
    EXPECT_EQ(disc->artist, "Café Trio");
    EXPECT_EQ(disc->title, "München");
    EXPECT_EQ(disc->Track(1)->title, "Grüß Gott");
    // 375 is the last entry of kToc, its lead-out.
    EXPECT_EQ(disc->toc.leadOut, 375u) << "the lookup's own table of contents, not a wrapped length";
    // What the cache keeps is UTF-8, and a submission sends it as such.
    std::string kept;
    for (const auto& entry : std::filesystem::directory_iterator(home_.path("cache/velmora-cddb")))
        if (entry.path().filename().string().rfind("read-", 0) == 0) kept = test::ReadFile(entry.path());
    EXPECT_NE(kept.find("DTITLE=Café Trio / München"), std::string::npos) << kept;
}

TEST_F(CddbControlTest, ServerComesFromTheSettingsUnlessTheEnvironmentNamesOne) {
    unsetenv("VELMORA_CDDB_URL");
    // With no environment variable set, the server named in the settings is used.
    settings_.ServerURL = server_->Url();
    ApplyCddbOptions(*control_, settings_);
    EXPECT_EQ(Lookup(kExactToc).value.number, kExactMatch);
    // The environment variable, set after the options were applied, overrides ServerURL for the
    // next lookup.
    setenv("VELMORA_CDDB_URL", "http://127.0.0.1:1/~cddb/cddb.cgi", 1);
    control_->ClearCache(1);
    EXPECT_EQ(Lookup(kExactToc).status, status::kServerNotFound);
    // Refused are an empty string, a bare host, an ftp scheme, a scheme with no host and a host
    // containing a space.
    EXPECT_TRUE(PlausibleServerUrl("https://gnudb.gnudb.org/~cddb/cddb.cgi"));
    for (const char* bad : {"", "gnudb.gnudb.org", "ftp://host/cddb.cgi", "http://", "http://host name/"})
        EXPECT_FALSE(PlausibleServerUrl(bad)) << bad;
}

TEST_F(CddbControlTest, ThroughAProxyWithCredentialsAndNotOnceItIsOff) {
    // The proxy forwards to server_ and expects these credentials, with a space in the user name
    // and a colon in the password.
    test::CddbTestProxy proxy(*server_, "proxy user", "s3cret:pw");
    settings_.PROXY = 1;
    settings_.PROXYHOST = "127.0.0.1";
    settings_.ProxyPort = proxy.Port();
    settings_.PROXYUSERNAME = "proxy user";
    settings_.PROXYPASSWORD = "s3cret:pw";
    ApplyCddbOptions(*control_, settings_);
    EXPECT_EQ(Lookup(kExactToc).value.number, kExactMatch);
    // Two forwarded requests: the query and the read.
    EXPECT_EQ(proxy.Forwarded(), 2);

    // Off: the values stay as the control had them, but nothing goes through the proxy.
    AppSettings off = settings_;
    // Turning the proxy off leaves the control's stored proxy host and time-out as they were, and
    // the "elsewhere" host is not taken.
    off.PROXY = 0;
    off.PROXYHOST = "elsewhere";
    ApplyCddbOptions(*control_, off);
    EXPECT_EQ(control_->GetOptions()->proxyHost, "127.0.0.1");
    EXPECT_EQ(control_->GetOptions()->serverTimeoutMs, 1000);
    control_->ClearCache(1);
    EXPECT_EQ(Lookup(kExactToc).value.number, kExactMatch);
    // The count stays at 2, so this lookup went straight to the server.
    EXPECT_EQ(proxy.Forwarded(), 2);
}

TEST_F(CddbControlTest, SubmitsAnXmcdRecordWithTheSubmitHeaders) {
    // In test mode the submission carries submit-mode "test", as checked below.
    control_->SetSubmitTestMode(true);
    // A disc built from the table of contents alone has three unnamed tracks ready to fill.
    const DiscPtr disc = control_->NewDiscFromToc(kExactToc);
    ASSERT_TRUE(disc);
    ASSERT_EQ(disc->NumberOfTracks(), 3);
    disc->artist = "Nightjar";
    disc->title = "Низкая орбита";
    // Genre code 120 is Miscellaneous, which files the submission under the misc category.
    disc->genreCode = "120";
    for (int n = 1; n <= 3; ++n) disc->Track(n)->title = "Part " + std::to_string(n);
    control_->SubmitDisc(disc, 1);
    const CompletionArgs a = Next();
    EXPECT_EQ(a.code, completion::kSubmit);
    EXPECT_EQ(a.status, 0);
    ASSERT_EQ(server_->Submissions().size(), 1u);
    const auto& s = server_->Submissions()[0];
    EXPECT_EQ(s.headers.at("category"), "misc");
    EXPECT_EQ(s.headers.at("discid"), "0c000603");
    EXPECT_EQ(s.headers.at("user-email"), "tester@example.org");
    EXPECT_EQ(s.headers.at("submit-mode"), "test");
    XmcdRecord back;
    // The posted body is parsed back to check what was sent; trackTitles counts from 0, so [2] is
    // track 3.
    ASSERT_TRUE(ParseXmcd(AnswerLines(s.body), 0, back));
    EXPECT_EQ(back.title, "Низкая орбита");
    EXPECT_EQ(back.genre, "Miscellaneous");
    EXPECT_EQ(back.trackTitles[2], "Part 3");
    // Offsets are in frames, without the lead-out.
    EXPECT_EQ(back.offsets, (std::vector<std::uint32_t>{150, 300, 450}));

    // An unknown genre is refused before anything is sent, naming the field.
    disc->genreCode = "999";
    // SubmissionProblem returns an empty string when the disc can be sent, and otherwise a message
    // naming the field.
    EXPECT_NE(SubmissionProblem(*disc, *control_).find("CD Genre"), std::string::npos);
    control_->SubmitDisc(disc, 1);
    // The submission ends with kInvalidField, and the server still holds only the first one.
    EXPECT_EQ(Next().status, status::kInvalidField);
    EXPECT_EQ(server_->Submissions().size(), 1u);
    disc->genreCode = "120";
    EXPECT_EQ(SubmissionProblem(*disc, *control_), "");

    // Without an e-mail address nothing is sent.
    SaveCddbUser({"Tester", ""});
    control_->SubmitDisc(disc, 1);
    EXPECT_EQ(Next().status, status::kNoEmail);
    EXPECT_EQ(server_->Submissions().size(), 1u);
}

TEST_F(CddbControlTest, CorrectionsGoToTheRecordReadOneRevisionOn) {
    control_->SetSubmitTestMode(true);
    // The compilation is filed under misc although its DGENRE (Pop) belongs to rock.
    ASSERT_EQ(Lookup(kSeveralToc).value.number, kSeveralMatches);
    // Item(2) is the misc record.
    control_->FetchFullDisc(control_->MatchList()->Item(2), 1);
    const CompletionArgs full = Next();
    ASSERT_EQ(full.status, 0);
    // Submitting the fetched record unchanged sends it as a correction of that record.
    control_->SubmitDisc(full.value.disc, 1);
    ASSERT_EQ(Next().status, 0);
    // The same from the disc information alone, by a later control that finds the record
    // in the cache.
    control_ = std::make_unique<CCDDBControl>();
    // Only completions are collected, since no progress sink is given.
    control_->SetEventSinks([this](const CompletionArgs& a) { done_.push_back(a); }, {});
    control_->SetSubmitTestMode(true);
    ApplyCddbOptions(*control_, settings_);
    DiscInfo info;
    info.Records[0].Artist = "Various";
    info.Records[0].Album = "Second Candidate";
    info.Records[0].GenreId = "121";
    for (int n = 1; n <= 3; ++n) info.Records[n].Title = "t" + std::to_string(n);
    // DiscForSubmission builds the disc from the table of contents and the disc information.
    control_->SubmitDisc(DiscForSubmission(*control_, kSeveralToc, info), 1);
    ASSERT_EQ(Next().status, 0);

    ASSERT_EQ(server_->Submissions().size(), 2u);
    for (const auto& s : server_->Submissions()) {
        EXPECT_EQ(s.headers.at("category"), "misc");
        // Both submissions name category misc and revision 4, one on from the record that was
        // read.
        EXPECT_NE(s.body.find("# Revision: 4\n"), std::string::npos) << s.body;
    }
    // A disc the server does not have starts at revision 0 under its genre's category.
    control_->SubmitDisc(DiscForSubmission(*control_, kExactToc, info), 1);
    ASSERT_EQ(Next().status, 0);
    // Genre code 121 files this disc under rock.
    EXPECT_EQ(server_->Submissions().back().headers.at("category"), "rock");
    EXPECT_NE(server_->Submissions().back().body.find("# Revision: 0\n"), std::string::npos);
}

TEST_F(CddbControlTest, CompilationsKeepTheirTrackArtistsBothWays) {
    control_->SetSubmitTestMode(true);
    DiscInfo info;
    // Each row's itemData is a track index counted from 0 (0 to 2), tying the row to Records[n].
    MemoryTrackList rows;
    info.Records[0].Artist = "Various";
    const char* artists[] = {"Ann", "Bo", "Cy"};
    for (int n = 1; n <= 3; ++n) {
        info.Records[n].Artist = artists[n - 1];
        TrackRow row;
        row.itemData = n - 1;
        rows.AppendRow(row);
    }
    // The server's record names one artist for the whole disc.
    ASSERT_EQ(Lookup(kExactToc).value.number, kExactMatch);
    // The track artists differ, so applying the record keeps them and changes only the disc artist
    // and the titles.
    ApplyCddbDisc(*control_->ExactMatch(), *control_, info, rows);
    EXPECT_EQ(info.Records[0].Artist, "Nightjar");
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(info.Records[n].Artist, artists[n - 1]);
    EXPECT_EQ(info.Records[3].Title, "Re-entry");

    const DiscPtr disc = DiscForSubmission(*control_, kExactToc, info);
    ASSERT_TRUE(disc);
    // Differing track artists make the disc a compilation, so perTrack is 1 and each TTITLE is
    // sent as "artist / title".
    EXPECT_EQ(disc->perTrack, 1);
    control_->SubmitDisc(disc, 1);
    ASSERT_EQ(Next().status, 0);
    const std::string& body = server_->Submissions().back().body;
    EXPECT_NE(body.find("TTITLE0=Ann / Perigee\n"), std::string::npos) << body;
    EXPECT_NE(body.find("TTITLE2=Cy / Re-entry\n"), std::string::npos) << body;

    // One artist on every track is an ordinary disc: the record's artist replaces it.
    for (int n = 1; n <= 3; ++n) info.Records[n].Artist = "Someone";
    ApplyCddbDisc(*control_->ExactMatch(), *control_, info, rows);
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(info.Records[n].Artist, "Nightjar");
    // A single artist on every track makes an ordinary disc, with perTrack 0.
    EXPECT_EQ(DiscForSubmission(*control_, kExactToc, info)->perTrack, 0);
}

TEST_F(CddbControlTest, GenreListIsFetchedOnceAndRegistrationIsAsked) {
    // The first call returns false because the list is not yet held, so it is fetched and ends in
    // a kGenreList completion.
    EXPECT_FALSE(control_->FetchGenreList(1));
    const CompletionArgs a = Next();
    EXPECT_EQ(a.code, completion::kGenreList);
    EXPECT_EQ(a.status, 0);
    const int requests = server_->Requests();
    // Both lists are now answered from memory, and the request count stays the same.
    ASSERT_TRUE(control_->FetchGenreList(1));
    EXPECT_TRUE(control_->FetchSecondList(1));
    EXPECT_EQ(server_->Requests(), requests);

    SaveCddbUser({});
    // With the user cleared and no prompt set, CheckRegistered returns 0.
    EXPECT_EQ(control_->CheckRegistered(0), 0);
    int asked = 0;
    control_->SetRegistrationPrompt([&](CddbUser& user) {
        ++asked;
        user = {"New User", "new@example.org"};
        return true;
    });
    // An argument of 0 does not ask even with a prompt set; 1 asks once.
    EXPECT_EQ(control_->CheckRegistered(0), 0);
    EXPECT_EQ(asked, 0);
    EXPECT_NE(control_->CheckRegistered(1), 0);
    EXPECT_EQ(asked, 1);
    // The user entered at the prompt is saved, so a later check passes without asking.
    EXPECT_NE(control_->CheckRegistered(0), 0) << "kept for next time";
    EXPECT_EQ(LoadCddbUser().email, "new@example.org");
}

}  // namespace
}  // namespace velmora::cddb
