// velmora-cli cddb: the disc in a drive looked up in CDDB, submitted to it, and the genre
// list, with the program's settings, cache, proxy and registered user.
#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/settings.h"
#include "cddb/cddb_apply.h"
#include "cddb/cddb_control.h"
#include "cddb/cddb_errors.h"
#include "cddb/cddb_genres.h"
#include "cddb/cddb_options.h"
#include "cli/cli_command.h"
#include "cli/disc_session.h"
#include "discinfo/disc_database.h"
#include "platform/json_text.h"

namespace velmora::cli {
namespace {

using platform::TerminalText;

// The interrupt mark. Only the signal handler sets it, and Control::Run reads it between
// event-loop waits. Being volatile sig_atomic_t lets the handler write it and the main thread read
// it.
volatile std::sig_atomic_t g_interrupted = 0;

// The handler only sets the mark and resets SIGINT. The cancellation itself happens on the main
// thread, in Run, not inside the handler.
extern "C" void OnCddbInterrupt(int) {
    g_interrupted = 1;
    // A second Ctrl+C ends the program at once.
    std::signal(SIGINT, SIG_DFL);
}

// While it lives, Ctrl+C cancels the running CDDB command instead of ending the program.
class InterruptScope {
public:
    // Clearing the mark first keeps an earlier Ctrl+C from cancelling this command before it
    // starts.
    InterruptScope() {
        g_interrupted = 0;
        std::signal(SIGINT, OnCddbInterrupt);
    }
    // Whichever way the sub-command returns, Ctrl+C goes back to its default action.
    ~InterruptScope() { std::signal(SIGINT, SIG_DFL); }
    InterruptScope(const InterruptScope&) = delete;
    InterruptScope& operator=(const InterruptScope&) = delete;
};

// The control driven synchronously: each command waits for its completion.
class Control {
public:
    // A QCoreApplication is made only if none exists, because Run drives the Qt event loop. argc
    // and argv are static because Qt needs them to stay valid while the application lives.
    Control() {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "velmora-cli";
            static char* argv[] = {name, nullptr};
            app_ = std::make_unique<QCoreApplication>(argc, argv);
        }
        control_ = std::make_unique<cddb::CCDDBControl>();
        // The completion sink stores its arguments in done_, and that store is what ends the wait
        // in Run. The second sink is left empty.
        control_->SetEventSinks([this](const cddb::CompletionArgs& a) { done_ = a; }, {});
        // Initialisation reads Settings(), so callers load the settings before making a Control,
        // as Query and Submit do.
        cddb::InitialiseCddbControl(*control_, 0, Settings());
    }
    cddb::CCDDBControl& operator*() { return *control_; }
    cddb::CCDDBControl* operator->() { return control_.get(); }
    // Waits for the command's completion; Ctrl+C cancels it (completing it "cancelled").
    template <typename Start>
    cddb::CompletionArgs Run(Start start) {
        // Clearing done_ keeps a completion left from the previous command from ending this wait
        // at once.
        done_.reset();
        // A Ctrl+C that came before the start means the command is never started. The cancelled
        // completion returned here makes Failed exit with status 130.
        if (g_interrupted) return cddb::CompletionArgs{0, cddb::status::kCancelled, {}};
        start();
        // The tick wakes the loop to look at the interrupt mark.
        QTimer tick;
        // The 50 ms tick and the 50 ms processEvents limit keep the loop waking, so a Ctrl+C is
        // seen within about that time even when nothing else happens.
        tick.start(50);
        bool cancelled = false;
        while (!done_) {
            // CancelCommand is sent at most once per command. The loop then keeps waiting until
            // the control reports its completion.
            if (g_interrupted && !cancelled) {
                control_->CancelCommand();
                cancelled = true;
            }
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        return *done_;
    }

private:
    std::unique_ptr<QCoreApplication> app_;
    std::unique_ptr<cddb::CCDDBControl> control_;
    std::optional<cddb::CompletionArgs> done_;
};

// Prints the status's text, then maps a cancelled status to exit 130 and any other failure to 1.
int Failed(const cddb::CompletionArgs& a) {
    std::fprintf(stderr, "velmora-cli: %s\n", cddb::FailedCompletionText(a.status).c_str());
    return a.status == cddb::status::kCancelled ? kExitCancelled : kExitFailed;
}

// JSON output escapes every name through JsonString. Text output passes the disc's names through
// TerminalText, but category and disc id are printed as they are.
void PrintDisc(const cddb::CddbDisc& d, Control& control, bool json) {
    if (json) {
        std::printf("{\"match\": \"exact\", \"category\": %s, \"discId\": \"%s\", \"artist\": %s, \"title\": %s, "
                    "\"year\": %s, \"genre\": %s, \"tracks\": [",
                    JsonString(d.category).c_str(), cddb::DiscIdText(d.discId).c_str(), JsonString(d.artist).c_str(),
                    JsonString(d.title).c_str(), JsonString(d.year).c_str(),
                    JsonString(control->GenreById(d.genreCode).name).c_str());
        // Tracks are numbered from 1. A comma goes before every entry after the first, so two
        // tracks give "[\n  {..1..},\n  {..2..}\n]" with no trailing comma.
        for (int n = 1; n <= d.NumberOfTracks(); ++n)
            std::printf("%s\n  {\"number\": %d, \"title\": %s, \"artist\": %s}", n > 1 ? "," : "", n,
                        JsonString(d.Track(n)->title).c_str(), JsonString(d.Track(n)->artist).c_str());
        std::printf("\n]}\n");
        return;
    }
    std::printf("%s / %s (%s, %s) [%s %s]\n", TerminalText(d.artist).c_str(), TerminalText(d.title).c_str(),
                TerminalText(d.year).c_str(), TerminalText(control->GenreById(d.genreCode).name).c_str(),
                d.category.c_str(), cddb::DiscIdText(d.discId).c_str());
    for (int n = 1; n <= d.NumberOfTracks(); ++n) {
        const cddb::CddbTrack& t = *d.Track(n);
        // Per-track discs show "03  Artist / Title". Other discs show "03  Title".
        std::printf("%02d  %s%s%s\n", n, d.perTrack ? TerminalText(t.artist).c_str() : "", d.perTrack ? " / " : "",
                    TerminalText(t.title).c_str());
    }
}

// The candidates' numbers, starting at 1, are the values --pick accepts.
void PrintCandidates(const cddb::CddbMatchList& list, bool json) {
    if (json) std::printf("{\"match\": \"several\", \"candidates\": [");
    else std::printf("CDDB found some potential matches:\n");
    for (int n = 1; n <= list.Count(); ++n) {
        const cddb::DiscPtr d = list.Item(n);
        if (json)
            std::printf("%s\n  {\"number\": %d, \"category\": %s, \"discId\": \"%s\", \"artist\": %s, \"title\": %s}",
                        n > 1 ? "," : "", n, JsonString(d->category).c_str(), cddb::DiscIdText(d->discId).c_str(),
                        JsonString(d->artist).c_str(), JsonString(d->title).c_str());
        else
            std::printf("%3d  %s / %s [%s %s]\n", n, TerminalText(d->artist).c_str(), TerminalText(d->title).c_str(),
                        d->category.c_str(), cddb::DiscIdText(d->discId).c_str());
    }
    if (json) std::printf("\n]}\n");
    else std::printf("Choose one with --pick N.\n");
}

// A pick of 0 means no candidate was chosen.
struct Options {
    std::string drive;
    bool json = false;
    bool save = false;
    bool test = false;
    int pick = 0;
};

int Query(const Options& o) {
    InterruptScope interrupt;
    LoadSettings();
    DiscSession session;
    if (!OpenDiscSession(session, o.drive, OpenStage::Disc)) return kExitFailed;
    Control control;
    // A missing or implausible address is only a warning here, and the lookup still runs.
    if (!cddb::PlausibleEmail(cddb::LoadCddbUser().email))
        std::fprintf(stderr, "velmora-cli: no e-mail address is registered; the public server asks for one "
                             "(Help, Register with CDDB... in the program)\n");
    const std::string toc = cddb::TocText(cddb::FramesOfToc(session.toc));
    cddb::CompletionArgs a = control.Run([&] { control->LookupToc(toc, 1); });
    // Any negative status, cancellation included, is a failure.
    if (a.status < 0) return Failed(a);
    cddb::DiscPtr disc;
    // The completion's number decides the case. An exact match is read from the control, several
    // matches need a pick and a second fetch, and anything else is "no match".
    if (a.value.number == cddb::kExactMatch) {
        disc = control->ExactMatch();
    } else if (a.value.number == cddb::kSeveralMatches) {
        const auto list = control->MatchList();
        // A pick outside 1..Count, 0 included, prints the list. With 3 candidates, --pick 7 prints
        // the list and "no candidate 7" and exits 1. Without --pick the exit is 0, unless --save
        // was asked, since nothing gets saved.
        if (o.pick < 1 || o.pick > list->Count()) {
            PrintCandidates(*list, o.json);
            if (o.pick != 0) std::fprintf(stderr, "velmora-cli: no candidate %d\n", o.pick);
            return o.pick == 0 && !o.save ? kExitOk : kExitFailed;
        }
        // The chosen candidate is fetched in full as a second command, and the disc arrives in the
        // completion's value.
        a = control.Run([&] { control->FetchFullDisc(list->Item(o.pick), 1); });
        if (a.status < 0) return Failed(a);
        disc = a.value.disc;
    } else {
        if (o.json) std::printf("{\"match\": \"none\"}\n");
        else std::printf("Sorry! No matched disc was found!\n");
        return kExitFailed;
    }
    if (!disc) return kExitFailed;
    PrintDisc(*disc, control, o.json);
    if (!o.save) return kExitOk;
    // As the query wizard's OK: the names into the disc information, then its file.
    cddb::ApplyCddbDisc(*disc, *control, session.info, session.list);
    if (!SaveDiscInfo(session.toc.discId, session.info, session.list)) {
        std::fprintf(stderr, "velmora-cli: the disc database could not be written\n");
        return kExitFailed;
    }
    // The saved path is printed only in text mode, so JSON output stays a single object.
    if (!o.json) std::printf("Saved to %s\n", DiscDatabasePath(session.toc.discId).c_str());
    return kExitOk;
}

// The address is checked before the drive is opened, so a missing registration fails without
// touching the disc.
int Submit(const Options& o) {
    InterruptScope interrupt;
    LoadSettings();
    const cddb::CddbUser user = cddb::LoadCddbUser();
    if (!cddb::PlausibleEmail(user.email)) {
        std::fprintf(stderr, "velmora-cli: a submission needs your e-mail address: register with CDDB in the "
                             "program (Help, Register with CDDB...) first\n");
        return kExitFailed;
    }
    DiscSession session;
    if (!OpenDiscSession(session, o.drive, OpenStage::Disc)) return kExitFailed;
    Control control;
    // Test mode is set before the disc is built and submitted, so the submission below runs in the
    // mode --test chose.
    control->SetSubmitTestMode(o.test);
    const cddb::DiscPtr disc =
        cddb::DiscForSubmission(*control, cddb::TocText(cddb::FramesOfToc(session.toc)), session.info);
    if (!disc) {
        std::fprintf(stderr, "velmora-cli: Get Media TOC Error!\n");
        return kExitFailed;
    }
    // The disc's content is checked before anything is sent. A non-empty string is the reason it
    // cannot be submitted.
    if (const std::string problem = cddb::SubmissionProblem(*disc, *control); !problem.empty()) {
        std::fprintf(stderr, "velmora-cli: %s\n", problem.c_str());
        return kExitFailed;
    }
    const cddb::CompletionArgs a = control.Run([&] { control->SubmitDisc(disc, 1); });
    if (a.status < 0) return Failed(a);
    std::printf("Successfully Submitted. Thanks.%s\n", o.test ? " (test mode: checked, not filed)" : "");
    return kExitOk;
}

// Genres needs no settings, drive or control. It prints the fixed genre list.
int Genres(const Options& o) {
    if (o.json) std::printf("[");
    bool first = true;
    for (const cddb::Genre& g : cddb::GenreList()) {
        if (o.json)
            std::printf("%s\n  {\"code\": \"%s\", \"name\": %s, \"category\": \"%s\"}", first ? "" : ",", g.code,
                        JsonString(g.name).c_str(), g.category);
        else
            std::printf("%-4s %-16s %s\n", g.code, g.name, g.category);
        // first decides whether a comma precedes the next JSON entry.
        first = false;
    }
    if (o.json) std::printf("\n]\n");
    return kExitOk;
}

// args[0] names the sub-command. --save and --pick are accepted only with query, --test only with
// submit, and genres takes only --json. Anything else goes to TakeDriveOption, which sets missing
// when -D lacks its letter.
int RunCddb(const std::vector<std::string>& args) {
    if (args.empty()) return UsageError("cddb", "cddb needs query, submit or genres");
    const std::string& what = args[0];
    Options o;
    for (std::size_t i = 1; i < args.size(); ++i) {
        bool missing = false;
        if (args[i] == "--json") o.json = true;
        else if (args[i] == "--save" && what == "query") o.save = true;
        else if (args[i] == "--test" && what == "submit") o.test = true;
        else if (args[i] == "--pick" && what == "query" && i + 1 < args.size()) o.pick = std::atoi(args[++i].c_str());
        else if (what == "genres" || !TakeDriveOption(args, i, o.drive, missing))
            return UsageError("cddb", "unknown option '" + args[i] + "'");
        if (missing) return UsageError("cddb", "-D needs a drive letter");
    }
    if (what == "query") return Query(o);
    if (what == "submit") return Submit(o);
    if (what == "genres") return Genres(o);
    return UsageError("cddb", "unknown cddb command '" + what + "'");
}

// The static initialiser adds cddb to the command table before main dispatches by name.
const bool registered = RegisterCommand(
    {"cddb", "cddb query|submit|genres [-D LETTER] [--json] [--save] [--pick N] [--test]",
     "look the disc up in CDDB (--save stores the names), submit it, or list the genres", RunCddb});

}  // namespace
}  // namespace velmora::cli
