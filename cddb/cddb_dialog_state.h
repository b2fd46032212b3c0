#pragma once
// What the CDDB dialogs decide, below their widgets: the context they share with their
// worker thread, which completions each dialog acts on and what each asks of the dialog.
// The dialogs only show what a completion asks for and pass the user's answers on.
#include <memory>
#include <string>

#include "cddb/cddb_context.h"
#include "cddb/cddb_objects.h"

namespace velmora::cddb {

class CCDDBControl;

class CddbDialogState {
public:
    // Query: look up and fetch the chosen disc whole; Browser: look up and hand the
    // candidate over; Submit: send `disc` after the user confirmed it.
    enum class Kind { Query, Browser, Submit };

    // What a completion asks of the dialog.
    struct Reaction {
        enum class Show { kNothing, kFailure, kDisc };
        Show show = Show::kNothing;
        std::string failure;  // kFailure: the error page's text
        bool close = false;   // kFailure: the command was cancelled, so the dialog ends
        DiscPtr disc;         // kDisc: the full disc the completion delivered
    };

    CddbDialogState(CCDDBControl& control, Kind kind, DiscPtr disc = nullptr);

    Kind GetKind() const { return kind_; }
    const std::shared_ptr<CddbContext>& Context() const { return context_; }

    // Readies the context for a fresh run and starts the kind's worker thread, which
    // talks to `window`; the control reports to that window from now on.
    void Start(platform::WindowHandle window);
    // Takes a completion: updates what the worker thread reads, wakes it when it waits on
    // this completion, and says what the dialog shows.
    Reaction TakeCompletion(const CompletionArgs& args);
    // The user picked candidate `index` (0-based) and the worker goes on with it.
    void Choose(int index);
    // The user answered the page the worker waits on (OK on a disc, Submit, a match kind).
    void Confirm();
    // Cancels the running command (true: its cancelled completion follows). False when none
    // ran: the worker's wait is then released as a failure.
    bool Cancel();
    // Ends every wait of the worker thread for good; it returns without touching anything.
    void Stop();
    // Lets go of the disc a completion delivered.
    void ReleaseHeld() { held_.reset(); }

private:
    bool Looks() const { return kind_ != Kind::Submit; }
    Reaction TakeFailure(std::int32_t status);

    CCDDBControl& control_;
    Kind kind_;
    std::shared_ptr<CddbContext> context_;
    DiscPtr held_;  // delivered by a completion, kept until the dialog ends
};

}  // namespace velmora::cddb
