#pragma once
// CCDDBControl: the program's one CDDB client. It speaks the CDDB protocol of the public
// servers over HTTP ("cddb.cgi" for query, read and lscat; "submit.cgi" for submissions),
// keeps answers in a local cache, and names the user the registration store holds.
//
// Operations may be called from any thread; the network work runs on the control's own
// thread, and both events (command completed, progress) are raised on the thread that
// created the control, through the sinks installed there. One command runs at a time: a
// second one started meanwhile completes at once with "Control is busy.".
#include <QObject>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cddb/cddb_cache.h"
#include "cddb/cddb_context.h"
#include "cddb/cddb_objects.h"
#include "cddb/cddb_user.h"
#include "cdrom/disc_toc.h"

class QThread;

namespace velmora::cddb {

class CddbHttp;
struct HttpReply;

// The table of contents of the CD audio device `deviceId`; false when there is none.
using TocSource = std::function<bool(std::uint32_t deviceId, cdrom::DiscToc& toc)>;
// Opens a CD audio device of the current drive for a worker thread (0 when it cannot),
// and closes it again.
using DeviceOpener = std::function<std::uint32_t()>;
using DeviceCloser = std::function<void(std::uint32_t deviceId)>;
// The frames the protocol needs from a table of contents (empty when it has no track).
TocFrames FramesOfToc(const cdrom::DiscToc& toc);

// The server: $VELMORA_CDDB_URL when set, else `configured` (the ServerURL setting), else
// the public server.
std::string ServerUrl(const std::string& configured = {});
// True for an address the control can send to: http or https, with a host.
bool PlausibleServerUrl(const std::string& url);

class CCDDBControl : public QObject {
    Q_OBJECT
public:
    using CompletionSink = std::function<void(const CompletionArgs&)>;
    using ProgressSink = std::function<void(const ProgressArgs&)>;
    // The control's own dialogs; the window program installs them (none: the operation
    // answers as when the user cancelled).
    using RegistrationPrompt = std::function<bool(CddbUser& user)>;
    using DiscDialog = std::function<int(CddbDisc& disc, int mode)>;
    using Browser = std::function<void(DiscPtr disc)>;

    CCDDBControl();
    ~CCDDBControl() override;

    void SetEventSinks(CompletionSink completed, ProgressSink progress);
    void SetTocSource(TocSource source);
    // Without device access the workers name kCurrentDriveDevice to the TOC source.
    void SetDeviceAccess(DeviceOpener open, DeviceCloser close);
    std::uint32_t OpenCurrentDevice();
    void CloseDevice(std::uint32_t deviceId);
    void SetRegistrationPrompt(RegistrationPrompt prompt);
    void SetDiscDialog(DiscDialog dialog);
    void SetBrowser(Browser browser);
    // "test" submissions are checked by the server but not filed; also set by
    // $VELMORA_CDDB_SUBMIT_MODE=test.
    void SetSubmitTestMode(bool test);

    // ---- operations ----
    // Non-zero when a name and an e-mail address are stored; with 1, asks for them first
    // through the registration dialog when they are not.
    int CheckRegistered(int secondTry);
    void SetClientIdentity(const std::string& id, const std::string& key, const std::string& version,
                           const std::string& registration);
    // The TOC text of the device's disc; "" when it has none.
    std::string TocFromDevice(std::uint32_t deviceId);
    // Starts a lookup; completes with code 10 and the lookup kind.
    int LookupToc(const std::string& tocText, int flags);
    // The list when it is loaded; otherwise nullptr, and a completion (20 or a failure)
    // follows when it has been fetched.
    std::shared_ptr<const CddbGenreList> FetchGenreList(int flags);
    std::shared_ptr<const CddbGenreList> FetchSecondList(int flags);
    CddbGenre GenreById(const std::string& code) const;
    // True when a submission may carry the genre: the code is one of the control's genres
    // and its category is on the server's category list (the standard eleven until that
    // list is loaded).
    bool SubmittableGenre(const std::string& code) const;
    // A new disc for that TOC: its tracks blank, nothing else set; nullptr for a bad TOC.
    DiscPtr NewDiscFromToc(const std::string& tocText);
    // Starts a submission; completes with code 18 when the server took it.
    int SubmitDisc(const DiscPtr& disc, int flags);
    // Ends the running command at once with status "cancelled"; false (no completion)
    // when nothing was running.
    bool CancelCommand();
    void ClearCache(int flags);
    int ShowDiscDialog(const DiscPtr& disc, int mode);
    std::shared_ptr<CddbOptions> GetOptions() const;
    void ApplyOptions(const CddbOptions& options);
    // Fetches the whole disc of a candidate; completes with code 13 carrying it.
    void FetchFullDisc(const DiscPtr& candidate, int flags);
    void RegisterUser();
    void ShowBrowser(const DiscPtr& disc);
    DiscPtr ExactMatch() const;
    std::shared_ptr<CddbMatchList> MatchList() const;
    void AttachWindow(std::uint32_t window, int flags);

    // ---- for the program and its tests ----
    // Runs a dialog's worker thread. The dialog never waits for it: it stops the context
    // and goes; the control joins its stopped threads when it is destroyed.
    void StartWorker(const std::shared_ptr<CddbContext>& context, int (*work)(const std::shared_ptr<CddbContext>&));
    std::uint32_t AttachedWindow() const { return attached_.load(); }
    bool CommandRunning() const;
    CddbUser User() const;
    void SetUser(const CddbUser& user);

private:
    enum class Stage { Lookup, LookupRead, FullDisc, Submit, GenreList, SecondList };
    struct Command;

    // Starts a command; false (with a busy completion raised) when one is running.
    bool Begin(Stage stage, std::int32_t code, std::uint64_t& id);
    void Send(std::uint64_t id, const std::string& url, const std::string& body = {},
              const std::vector<std::pair<std::string, std::string>>& headers = {});
    void Complete(std::uint64_t id, std::int32_t code, std::int32_t status, CddbValue value = {});
    void OnReply(std::uint64_t id, const HttpReply& reply);
    void OnProgress(std::uint64_t id, int state, qint64 position, qint64 range);
    void HandleLookupAnswer(std::uint64_t id, const std::string& answer, bool fromCache);
    void ReadDisc(std::uint64_t id, const DiscPtr& candidate);
    void HandleReadAnswer(std::uint64_t id, const std::string& answer, bool fromCache);
    std::string CommandUrl(const std::string& command) const;
    std::string Server() const;
    // The category and revision of the record read for a disc id: the last one read in
    // this process, else a cached read answer; false when none is known.
    bool KnownRecord(std::uint32_t discId, std::string& category, int& revision) const;
    DiscPtr DiscFromRecord(const XmcdRecord& record, const std::string& category, std::uint32_t discId) const;

    mutable std::mutex mutex_;
    std::unique_ptr<Command> command_;  // the running command, guarded by mutex_
    std::uint64_t nextId_ = 1;
    CddbOptions options_;
    CddbCache cache_;
    std::shared_ptr<const CddbGenreList> genres_;
    DiscPtr exact_;
    std::shared_ptr<CddbMatchList> matches_;
    struct RecordStamp {
        std::string category;
        int revision = 0;
    };
    std::map<std::uint32_t, RecordStamp> records_;  // by disc id, guarded by mutex_
    std::string clientVersion_ = "0";
    bool submitTest_ = false;

    CompletionSink completed_;
    ProgressSink progress_;
    TocSource tocSource_;
    DeviceOpener openDevice_;
    DeviceCloser closeDevice_;
    RegistrationPrompt registrationPrompt_;
    DiscDialog discDialog_;
    Browser browser_;
    std::atomic<std::uint32_t> attached_{0};

    struct Worker {
        std::shared_ptr<CddbContext> context;
        std::shared_ptr<std::atomic<bool>> done;
        std::thread thread;
    };
    std::vector<Worker> workers_;  // touched on the control's thread only
    void ReapWorkers(bool all);

    CddbHttp* http_ = nullptr;
};

}  // namespace velmora::cddb
