// The CDDB dialogs' state without a window: what each completion does to the context the
// worker thread reads, and what it asks the dialog to show.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "cddb/cddb_control.h"
#include "cddb/cddb_dialog_state.h"
#include "cddb/cddb_errors.h"

namespace velmora::cddb {
namespace {

// Creates one QCoreApplication for the whole test process and never deletes it; argc and argv are
// static because Qt keeps referring to them for as long as the application object lives.
void EnsureApp() {
    static int argc = 1;
    static char name[] = "cddb_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

using Kind = CddbDialogState::Kind;
using Show = CddbDialogState::Reaction::Show;

// One row per completion: the dialog kind, the completion code and status fed in, and the number
// carried in the value, followed by the reaction and context state expected afterwards.
struct Case {
    const char* name;
    Kind kind;
    std::int32_t code;
    std::int32_t status;
    int number;  // the value's number
    Show show;
    bool close;
    bool woken;  // the completion event is set
    // Expected values of the context's failed, matchKind and submitStatus after the completion has
    // been taken.
    int failed, matchKind, submitStatus;
};

TEST(CddbDialogState, CompletionsSetTheContextAndSayWhatToShow) {
    EnsureApp();
    const Case cases[] = {
        {"lookup exact", Kind::Query, completion::kLookup, 0, kExactMatch, Show::kNothing, false, true, 0, kExactMatch, 1},
        {"lookup several, browser", Kind::Browser, completion::kLookup, 0, kSeveralMatches, Show::kNothing, false, true, 0,
         kSeveralMatches, 1},
        {"genre list", Kind::Query, completion::kGenreList, 0, 0, Show::kNothing, false, true, 0, 0, 1},
        {"genre list, second code", Kind::Submit, completion::kGenreListAlternate, 0, 0, Show::kNothing, false, true, 0, 0,
         1},
        {"second list", Kind::Browser, completion::kSecondList, 0, 0, Show::kNothing, false, true, 0, 0, 1},
        {"second list, second code", Kind::Query, completion::kSecondListAlternate, 0, 0, Show::kNothing, false, true, 0,
         0, 1},
        {"full disc", Kind::Query, completion::kFullDisc, 0, 0, Show::kDisc, false, false, 0, 0, 1},
        {"full disc, second code", Kind::Browser, completion::kFullDiscAlternate, 0, 0, Show::kDisc, false, false, 0, 0,
         1},
        {"submitted", Kind::Submit, completion::kSubmit, 0, 0, Show::kNothing, false, true, 0, 0, 0},
        // Each dialog ignores the codes of the others' commands.
        {"submit code in a lookup", Kind::Query, completion::kSubmit, 0, 0, Show::kNothing, false, false, 0, 0, 1},
        {"lookup code in a submission", Kind::Submit, completion::kLookup, 0, kExactMatch, Show::kNothing, false, false,
         0, 0, 1},
        {"full disc in a submission", Kind::Submit, completion::kFullDisc, 0, 0, Show::kNothing, false, false, 0, 0, 1},
        {"unknown code", Kind::Query, 11, 0, 0, Show::kNothing, false, false, 0, 0, 1},
        {"failure", Kind::Query, completion::kLookup, status::kTimedOut, kExactMatch, Show::kFailure, false, true, -1, 0,
         1},
        {"cancelled", Kind::Browser, completion::kGenreList, status::kCancelled, 0, Show::kFailure, true, true, -1, 0, 1},
        {"failed submission", Kind::Submit, completion::kSubmit, status::kHttpError, 0, Show::kFailure, false, true, -1, 0,
         1},
    };
    // Each case builds a fresh control and state, so no event or counter set by one case carries
    // into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCDDBControl control;
        CddbDialogState state(control, c.kind);
        CddbContext& context = *state.Context();
        // Seeds the opposite of the expected value for submit cases, so the check sees a write: a
        // successful submission must bring 1 down to 0 and a negative status must bring 0 back up
        // to 1. Every other case seeds 1 and expects 1, which shows it was left alone.
        context.submitStatus = c.kind == Kind::Submit && c.status < 0 ? 0 : 1;  // a failure puts it back to 1
        const auto disc = std::make_shared<CddbDisc>();
        // The disc travels inside the value as a shared pointer; only a kDisc reaction hands that
        // same pointer back, and every other reaction returns null.
        const auto r = state.TakeCompletion({c.code, c.status, CddbValue{c.number, disc}});
        EXPECT_EQ(r.show, c.show);
        EXPECT_EQ(r.close, c.close);
        EXPECT_EQ(r.disc, c.show == Show::kDisc ? disc : nullptr);
        if (c.show == Show::kFailure) {
            EXPECT_EQ(r.failure, FailedCompletionText(c.status));
        }
        // The worker's completion event is set for list, lookup, submit and failure completions,
        // but not for full-disc completions or for codes the dialog ignores.
        EXPECT_EQ(context.completion.TryWait(), c.woken);
        EXPECT_EQ(context.failed.load(), c.failed);
        EXPECT_EQ(context.matchKind.load(), c.matchKind);
        EXPECT_EQ(context.submitStatus.load(), c.submitStatus);
        // No completion ever signals the user event; only the user's answers, Choose and Confirm,
        // do.
        EXPECT_FALSE(context.user.TryWait());
    }
}

TEST(CddbDialogState, AnswersWakeTheWorkerAndCancelWithoutACommandFails) {
    EnsureApp();
    CCDDBControl control;
    CddbDialogState state(control, Kind::Query);
    CddbContext& context = *state.Context();
    // Choose stores the index in the shared context before it signals the user event, so the woken
    // worker reads choice 2.
    state.Choose(2);
    EXPECT_EQ(context.choice.load(), 2);
    EXPECT_TRUE(context.user.TryWait());
    state.Confirm();
    EXPECT_TRUE(context.user.TryWait());
    // Nothing runs: the worker, perhaps between two commands, is released as failed.
    EXPECT_FALSE(state.Cancel());
    EXPECT_EQ(context.failed.load(), -1);
    EXPECT_TRUE(context.completion.TryWait());
    state.Stop();
    EXPECT_TRUE(context.stopped.load());
    // After Stop, a Wait given the stopped flag returns false instead of blocking.
    EXPECT_FALSE(context.user.Wait(context.stopped));
}

}  // namespace
}  // namespace velmora::cddb
