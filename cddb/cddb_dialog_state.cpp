/*
 * Turns control completions and user answers into the signals a CDDB dialog's worker thread waits
 * on. Each dialog state owns a CddbContext that it shares with its worker through a shared_ptr, so
 * the worker can keep using it after the dialog is gone. Start must come first, because it readies
 * the context and launches the worker for the kind. After that, TakeCompletion fills context
 * fields and raises the completion event, or for a full disc hands the disc to the dialog instead.
 * Choose and Confirm raise the user event.
 */
#include "cddb/cddb_dialog_state.h"

#include "cddb/cddb_control.h"
#include "cddb/cddb_errors.h"

namespace velmora::cddb {
namespace {

// The two lists fetched before a lookup or a submission, each under one of two codes.
bool IsListReady(std::int32_t code) {
    return code == completion::kGenreList || code == completion::kGenreListAlternate ||
           code == completion::kSecondList || code == completion::kSecondListAlternate;
}

bool IsFullDisc(std::int32_t code) { return code == completion::kFullDisc || code == completion::kFullDiscAlternate; }

}  // namespace

CddbDialogState::CddbDialogState(CCDDBControl& control, Kind kind, DiscPtr disc)
    : control_(control), kind_(kind), context_(std::make_shared<CddbContext>()) {
    context_->disc = std::move(disc);
}

void CddbDialogState::Start(platform::WindowHandle window) {
    context_->control = &control_;
    context_->window = window;
    // Both events are reset before the worker starts, so an event raised in an earlier run cannot
    // release this run's first wait. submitStatus stays 1 unless a submit completion arrives.
    context_->submitStatus = 1;
    context_->user.Reset();
    context_->completion.Reset();
    control_.AttachWindow(window, 0);
    switch (kind_) {
    case Kind::Query: control_.StartWorker(context_, RunQueryWorker); break;
    case Kind::Browser: control_.StartWorker(context_, RunBrowserWorker); break;
    case Kind::Submit: control_.StartWorker(context_, RunSubmitWorker); break;
    }
}

CddbDialogState::Reaction CddbDialogState::TakeFailure(std::int32_t status) {
    // Releases the worker's wait as failed, and for Submit it also undoes a success marked
    // earlier.
    context_->failed = -1;
    if (kind_ == Kind::Submit) context_->submitStatus = 1;
    context_->completion.Set();
    Reaction r;
    r.show = Reaction::Show::kFailure;
    r.failure = FailedCompletionText(status);
    r.close = status == status::kCancelled;
    return r;
}

CddbDialogState::Reaction CddbDialogState::TakeCompletion(const CompletionArgs& a) {
    if (a.status < 0) return TakeFailure(a.status);
    Reaction r;
    if (IsListReady(a.code)) {
        context_->completion.Set();
    } else if (Looks() && a.code == completion::kLookup) {
        context_->matchKind = a.value.number;
        context_->completion.Set();
    } else if (Looks() && IsFullDisc(a.code)) {
        // No event is raised here: the dialog shows the disc, the user's OK comes back through
        // Confirm, and held_ keeps the disc alive until ReleaseHeld.
        held_ = a.value.disc;
        r.show = Reaction::Show::kDisc;
        r.disc = held_;
    } else if (!Looks() && a.code == completion::kSubmit) {
        context_->submitStatus = 0;
        context_->completion.Set();
    }
    return r;
}

void CddbDialogState::Choose(int index) {
    // The index is written before the event so that the woken worker reads it.
    context_->choice = index;
    context_->user.Set();
}

void CddbDialogState::Confirm() { context_->user.Set(); }

bool CddbDialogState::Cancel() {
    // When a command was cancelled, its cancelled completion reaches TakeFailure, which releases
    // the wait; the wait is released here only when no command ran.
    if (control_.CancelCommand()) return true;
    context_->failed = -1;
    context_->completion.Set();
    return false;
}

void CddbDialogState::Stop() { context_->Stop(); }

}  // namespace velmora::cddb
