/*
 * Runs one CDDB command at a time for the dialogs: Begin claims the single `command_` slot under
 * `mutex_` and gives it a fresh id, Send posts the request to the CddbHttp object living on the
 * network thread, and OnReply and OnProgress come back queued on the control's own thread. Every
 * handler drops a reply whose id no longer matches `command_`, so a cancelled or replaced command
 * never completes twice. Complete frees the slot and posts the outcome to the completion sink. A
 * lookup either answers from the file cache (when `option05` is set) or asks the server; an exact
 * match leads on to a read that fills `exact_`, and several matches fill `matches_`. The control
 * also owns the worker threads of the dialogs, which are stopped and joined on destruction.
 */
#include "cddb/cddb_control.h"

#include <QMetaObject>
#include <QSysInfo>
#include <QThread>
#include <QUrl>
#include <cstdlib>
#include <limits>

#include "app/settings.h"
#include "cddb/cddb_errors.h"
#include "cddb/cddb_genres.h"
#include "cddb/cddb_http.h"

namespace velmora::cddb {

// The state of the one running command. `id` ties late network answers to it, and `stage` chooses
// how OnReply reads the answer.
struct CCDDBControl::Command {
    std::uint64_t id = 0;
    Stage stage = Stage::Lookup;
    std::int32_t code = 0;
    std::string tocText;
    TocFrames toc;
    std::uint32_t readId = 0;  // the disc a read asks for
    std::string readCategory;  // and its category
};

namespace {

// Comparison is done on the trimmed name and ignores case, so " various artists " counts.
bool IsVarious(const std::string& artist) {
    const QString a = QString::fromStdString(artist).trimmed();
    return a.compare("Various", Qt::CaseInsensitive) == 0 || a.compare("Various Artists", Qt::CaseInsensitive) == 0;
}

// Percent-encodes a single word; CommandUrl joins the encoded words with '+'.
std::string QueryWord(const std::string& word) {
    return QUrl::toPercentEncoding(QString::fromStdString(word)).toStdString();
}

}  // namespace

// Each offset is moved 150 frames on, in the usual CDDB way of counting the lead-in, so a track
// starting at 0 is listed at 150. Only the first kMaxTracks tracks are kept, and the lead-out is
// the end of the last kept track plus 150. A TOC without tracks yields empty frames.
TocFrames FramesOfToc(const cdrom::DiscToc& toc) {
    TocFrames frames;
    const int count = std::min(toc.trackCount, kMaxTracks);
    if (count <= 0) return frames;
    for (int i = 0; i < count; ++i) frames.starts.push_back(toc.tracks[i].start + 150);
    frames.leadOut = toc.tracks[count - 1].end + 150;
    return frames;
}

std::string ServerUrl(const std::string& configured) {
    // A non-empty VELMORA_CDDB_URL overrides both the configured URL and the default.
    if (const char* url = std::getenv("VELMORA_CDDB_URL"); url && *url) return url;
    return configured.empty() ? std::string(kDefaultCddbServerUrl) : configured;
}

bool PlausibleServerUrl(const std::string& url) {
    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    return parsed.isValid() && (parsed.scheme() == "http" || parsed.scheme() == "https") && !parsed.host().isEmpty();
}

// Text options are numbered; any number not listed here is ignored.
void CddbOptions::Set(int option, const std::string& value) {
    switch (option) {
    case 0x01: serverUrl = value; break;
    case 0x02: cacheFolder = value; break;
    case 0x07: proxyHost = value; break;
    case 0x0E: proxyUser = value; break;
    case 0x0F: proxyPassword = value; break;
    default: break;
    }
}

void CddbOptions::Set(int option, int value) {
    switch (option) {
    case 0x05: option05 = value; break;
    case 0x06: useProxy = value != 0; break;
    case 0x08: proxyPort = value; break;
    case 0x0A: serverTimeoutMs = value; break;
    case 0x10: option10 = value; break;
    case 0x12: option12 = value; break;
    default: break;
    }
}

CCDDBControl::CCDDBControl() {
    // SetSubmitTestMode can later switch this setting either way.
    if (const char* mode = std::getenv("VELMORA_CDDB_SUBMIT_MODE"); mode && std::string(mode) == "test") submitTest_ = true;
    // The network thread hands answers and progress back to the control's own thread.
    http_ = new CddbHttp(
        [this](std::uint64_t id, const HttpReply& reply) {
            // These callbacks run on the network thread; the queued call copies the reply and runs
            // OnReply on the control's thread, where `completed_` is invoked.
            QMetaObject::invokeMethod(this, [this, id, reply] { OnReply(id, reply); }, Qt::QueuedConnection);
        },
        [this](std::uint64_t id, int state, qint64 position, qint64 range) {
            QMetaObject::invokeMethod(this, [this, id, state, position, range] { OnProgress(id, state, position, range); },
                                      Qt::QueuedConnection);
        });
    // After this move, `http_` is only ever reached through queued or blocking invocations on the
    // network thread.
    http_->moveToThread(CddbNetworkThread());
}

CCDDBControl::~CCDDBControl() {
    // All workers are stopped and joined first, so none of them reaches the control while it is
    // being torn down.
    ReapWorkers(true);
    // The network object goes on the network thread, with its reply and whatever was still
    // queued for it; the thread itself stays for the other controls of the process.
    QMetaObject::invokeMethod(http_, [http = http_] { delete http; }, Qt::BlockingQueuedConnection);
    http_ = nullptr;
}

void CCDDBControl::StartWorker(const std::shared_ptr<CddbContext>& context,
                               int (*work)(const std::shared_ptr<CddbContext>&)) {
    // Finished workers are reaped here, so the list only holds threads that are still running or
    // unjoined.
    ReapWorkers(false);
    auto done = std::make_shared<std::atomic<bool>>(false);
    // The thread owns copies of the context and of the `done` flag, so both stay alive after the
    // control forgets the entry.
    std::thread thread([context, done, work] {
        work(context);
        done->store(true);
    });
    workers_.push_back(Worker{context, done, std::move(thread)});
}

// With `all` set, each context is stopped so that its waits return, and then every thread is
// joined. Without it, only threads marked done are joined; their work has already returned, so the
// join does not wait on the network.
void CCDDBControl::ReapWorkers(bool all) {
    for (auto it = workers_.begin(); it != workers_.end();) {
        if (all) it->context->Stop();
        if (all || it->done->load()) {
            it->thread.join();
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
}

void CCDDBControl::SetEventSinks(CompletionSink completed, ProgressSink progress) {
    completed_ = std::move(completed);
    progress_ = std::move(progress);
}
void CCDDBControl::SetTocSource(TocSource source) { tocSource_ = std::move(source); }

void CCDDBControl::SetDeviceAccess(DeviceOpener open, DeviceCloser close) {
    openDevice_ = std::move(open);
    closeDevice_ = std::move(close);
}

// Without an opener, the id of the current drive stands for the device.
std::uint32_t CCDDBControl::OpenCurrentDevice() { return openDevice_ ? openDevice_() : kCurrentDriveDevice; }

void CCDDBControl::CloseDevice(std::uint32_t deviceId) {
    // Device 0 means that no device was opened, so nothing is closed.
    if (closeDevice_ && deviceId != 0) closeDevice_(deviceId);
}
void CCDDBControl::SetRegistrationPrompt(RegistrationPrompt prompt) { registrationPrompt_ = std::move(prompt); }
void CCDDBControl::SetDiscDialog(DiscDialog dialog) { discDialog_ = std::move(dialog); }
void CCDDBControl::SetBrowser(Browser browser) { browser_ = std::move(browser); }
void CCDDBControl::SetSubmitTestMode(bool test) { submitTest_ = test; }

bool CCDDBControl::CommandRunning() const {
    std::lock_guard lock(mutex_);
    return command_ != nullptr;
}

// The user is read from the settings on every call; nothing is held in the control.
CddbUser CCDDBControl::User() const { return LoadCddbUser(); }
void CCDDBControl::SetUser(const CddbUser& user) { SaveCddbUser(user); }

// ---- commands ----

bool CCDDBControl::Begin(Stage stage, std::int32_t code, std::uint64_t& id) {
    {
        std::lock_guard lock(mutex_);
        // Only one command may run at a time. `nextId_` only grows, so a reply meant for an
        // earlier command never matches the current one.
        if (!command_) {
            command_ = std::make_unique<Command>();
            command_->id = id = nextId_++;
            command_->stage = stage;
            command_->code = code;
            return true;
        }
    }
    // A busy control reports kBusy through a queued completion, so the caller sees it after Begin
    // returns; the command that is already running stays untouched.
    CompletionArgs args{code, status::kBusy, {}};
    QMetaObject::invokeMethod(this, [this, args] { if (completed_) completed_(args); }, Qt::QueuedConnection);
    return false;
}

void CCDDBControl::Complete(std::uint64_t id, std::int32_t code, std::int32_t status, CddbValue value) {
    {
        std::lock_guard lock(mutex_);
        // A stale id is ignored, so the completion of a command that was cancelled or replaced is
        // never posted a second time.
        if (!command_ || command_->id != id) return;  // cancelled or replaced meanwhile
        command_.reset();
    }
    CompletionArgs args{code, status, std::move(value)};
    // The completion is posted even from the control's own thread, so the sink never runs inside
    // the caller's stack.
    QMetaObject::invokeMethod(this, [this, args] { if (completed_) completed_(args); }, Qt::QueuedConnection);
}

// The slot is freed first, so any answer or progress still on its way is dropped by the id check.
// The abort goes to the network thread and kCancelled is posted; the result is false when nothing
// was running.
bool CCDDBControl::CancelCommand() {
    std::int32_t code = 0;
    std::uint64_t id = 0;
    {
        std::lock_guard lock(mutex_);
        if (!command_) return false;
        code = command_->code;
        id = command_->id;
        command_.reset();
    }
    QMetaObject::invokeMethod(http_, [http = http_, id] { http->Abort(id); }, Qt::QueuedConnection);
    CompletionArgs args{code, status::kCancelled, {}};
    QMetaObject::invokeMethod(this, [this, args] { if (completed_) completed_(args); }, Qt::QueuedConnection);
    return true;
}

// `options_` is shared with other threads, so the URL is read under the lock.
std::string CCDDBControl::Server() const {
    std::lock_guard lock(mutex_);
    return ServerUrl(options_.serverUrl);
}

// With a plausible address "x@y", "hello" names user "x" at host "y"; otherwise it uses the login
// name and this machine's host name, or "localhost" when that is empty.
std::string CCDDBControl::CommandUrl(const std::string& command) const {
    // "hello" names the user as user and host; the public server asks for the registered
    // e-mail address there, split at its '@'. Without one, the login name on this machine.
    const CddbUser user = LoadCddbUser();
    std::string name = LoginName();
    std::string host = QSysInfo::machineHostName().toStdString();
    if (PlausibleEmail(user.email)) {
        const std::size_t at = user.email.find('@');
        name = user.email.substr(0, at);
        host = user.email.substr(at + 1);
    }
    const std::string hello = HelloArgument(name, host.empty() ? "localhost" : host, "Velmora", VELMORA_VERSION);
    // Splits at each single space, encodes each word and joins them with '+', so "cddb query a"
    // becomes "cddb+query+a" and "a  b" becomes "a++b".
    auto plusJoined = [](const std::string& text) {
        std::string out;
        std::size_t i = 0;
        while (i <= text.size()) {
            std::size_t j = text.find(' ', i);
            if (j == std::string::npos) j = text.size();
            if (!out.empty()) out += '+';
            out += QueryWord(text.substr(i, j - i));
            i = j + 1;
        }
        return out;
    };
    // Level 6: answers come as UTF-8.
    return Server() + "?cmd=" + plusJoined(command) + "&hello=" + plusJoined(hello) + "&proto=6";
}

// A non-empty body makes the request a POST. The timeout and proxy are taken from the options at
// send time, so options applied later affect only later requests.
void CCDDBControl::Send(std::uint64_t id, const std::string& url, const std::string& body,
                        const std::vector<std::pair<std::string, std::string>>& headers) {
    HttpRequest request;
    request.id = id;
    request.url = QUrl(QString::fromStdString(url), QUrl::StrictMode);
    request.post = !body.empty();
    request.body = QByteArray::fromStdString(body);
    request.headers = headers;
    {
        std::lock_guard lock(mutex_);
        request.timeoutMs = options_.serverTimeoutMs;
        request.proxy = HttpProxy{options_.useProxy, options_.proxyHost, options_.proxyPort, options_.proxyUser,
                                  options_.proxyPassword};
    }
    QMetaObject::invokeMethod(http_, [http = http_, request] { http->Start(request); }, Qt::QueuedConnection);
}

void CCDDBControl::OnProgress(std::uint64_t id, int state, qint64 position, qint64 range) {
    {
        std::lock_guard lock(mutex_);
        if (!command_ || command_->id != id) return;
    }
    // Only the low 16 bits of position and range reach the sink; for example, 70000 becomes 4464.
    if (progress_) progress_(ProgressArgs{0, state, static_cast<int>(position & 0xFFFF), static_cast<int>(range & 0xFFFF)});
}

void CCDDBControl::OnReply(std::uint64_t id, const HttpReply& reply) {
    Stage stage;
    std::int32_t code;
    {
        std::lock_guard lock(mutex_);
        if (!command_ || command_->id != id) return;
        stage = command_->stage;
        code = command_->code;
    }
    // A transport or HTTP failure completes the command with that status, whatever its stage.
    if (reply.status != 0) {
        Complete(id, code, reply.status);
        return;
    }
    switch (stage) {
    case Stage::Lookup: HandleLookupAnswer(id, reply.body, false); return;
    case Stage::LookupRead:
    case Stage::FullDisc: HandleReadAnswer(id, reply.body, false); return;
    case Stage::Submit: {
        const std::vector<std::string> lines = AnswerLines(reply.body);
        // The submission is judged by the status on its first line: 200 gives 0, an empty or
        // unparsable answer gives kBadSyntax, and any other code gives kInvalidField.
        const int st = lines.empty() ? -1 : StatusOf(lines[0]);
        Complete(id, code, st == 200 ? 0 : st < 0 ? status::kBadSyntax : status::kInvalidField);
        return;
    }
    case Stage::GenreList:
    case Stage::SecondList: {
        // Categories come from the server, while the genres always come from the control's own
        // table; the raw answer is cached for FetchGenreList.
        auto list = std::make_shared<CddbGenreList>();
        if (!ParseCategoryList(reply.body, list->categories)) {
            Complete(id, code, status::kBadSyntax);
            return;
        }
        for (const Genre& g : GenreList()) list->genres.push_back({g.code, g.name});
        {
            std::lock_guard lock(mutex_);
            genres_ = list;
            if (options_.option05) cache_.Put(CddbCache::CategoriesKey(), reply.body);
        }
        Complete(id, code, 0);
        return;
    }
    }
}

// The result is always 0; the outcome arrives through the completion sink, and the second argument
// is ignored.
int CCDDBControl::LookupToc(const std::string& tocText, int) {
    std::uint64_t id = 0;
    if (!Begin(Stage::Lookup, completion::kLookup, id)) return 0;
    TocFrames toc;
    if (!ParseTocText(tocText, toc)) {
        Complete(id, completion::kLookup, status::kInvalidArgument);
        return 0;
    }
    std::optional<std::string> cached;
    {
        std::lock_guard lock(mutex_);
        command_->tocText = tocText;
        command_->toc = toc;
        // Results of the previous lookup are cleared, so they cannot be read as this one's.
        exact_.reset();
        matches_.reset();
        if (options_.option05) cached = cache_.Get(CddbCache::QueryKey(tocText));
    }
    if (cached) {
        // A cached answer is handled later on the control's thread, as a network answer would be,
        // not inside this call.
        QMetaObject::invokeMethod(this, [this, id, answer = *cached] { HandleLookupAnswer(id, answer, true); },
                                  Qt::QueuedConnection);
        return 0;
    }
    Send(id, CommandUrl("cddb query " + QueryArguments(toc)));
    return 0;
}

void CCDDBControl::HandleLookupAnswer(std::uint64_t id, const std::string& received, bool fromCache) {
    const std::string answer = AnswerAsUtf8(received);
    TocFrames toc;
    std::string tocText;
    {
        std::lock_guard lock(mutex_);
        if (!command_ || command_->id != id) return;
        toc = command_->toc;
        tocText = command_->tocText;
    }
    const QueryAnswer parsed = ParseQueryAnswer(answer);
    switch (parsed.result) {
    case QueryResult::Malformed:
    case QueryResult::Error:
        // The fallback keeps the same command id and stage, so the server's answer is handled by
        // this same function.
        if (fromCache) {  // a damaged cache file: ask the server instead
            Send(id, CommandUrl("cddb query " + QueryArguments(toc)));
            return;
        }
        // Mapping: a malformed answer gives kBadSyntax, error 403 gives kMalformed, and any other
        // server error gives kInvalidField.
        Complete(id, completion::kLookup, parsed.result == QueryResult::Malformed ? status::kBadSyntax
                                           : parsed.status == 403                 ? status::kMalformed
                                                                                  : status::kInvalidField);
        return;
    case QueryResult::NoMatch: Complete(id, completion::kLookup, 0, CddbValue{kNoMatch, nullptr}); return;
    case QueryResult::Several: {
        // Each candidate becomes a partial disc that carries the queried TOC and blank tracks;
        // FetchFullDisc can later read its records.
        auto list = std::make_shared<CddbMatchList>();
        for (const Candidate& c : parsed.candidates) {
            auto disc = std::make_shared<CddbDisc>();
            disc->artist = c.artist;
            disc->title = c.title;
            disc->category = c.category;
            disc->discId = c.discId;
            disc->genreCode = GenreCodeFor(c.category, {});
            disc->toc = toc;
            disc->tracks.resize(toc.starts.size());
            disc->partial = true;
            list->discs.push_back(std::move(disc));
        }
        {
            std::lock_guard lock(mutex_);
            matches_ = list;
            // Only answers fresh from the server are written, so a cached answer is never
            // rewritten with a new time.
            if (!fromCache && options_.option05) cache_.Put(CddbCache::QueryKey(tocText), answer);
        }
        Complete(id, completion::kLookup, 0, CddbValue{kSeveralMatches, nullptr});
        return;
    }
    case QueryResult::Exact: {
        {
            std::lock_guard lock(mutex_);
            if (!command_ || command_->id != id) return;
            // The stage becomes LookupRead so that the read's reply, which arrives under the same
            // id, is handled by HandleReadAnswer and stored as `exact_`; the slot is checked again
            // because the lock was released earlier.
            command_->stage = Stage::LookupRead;
            if (!fromCache && options_.option05) cache_.Put(CddbCache::QueryKey(tocText), answer);
        }
        auto candidate = std::make_shared<CddbDisc>();
        candidate->category = parsed.candidates[0].category;
        candidate->discId = parsed.candidates[0].discId;
        ReadDisc(id, candidate);
        return;
    }
    }
}

void CCDDBControl::ReadDisc(std::uint64_t id, const DiscPtr& candidate) {
    std::optional<std::string> cached;
    std::int32_t code = 0;
    {
        std::lock_guard lock(mutex_);
        if (!command_ || command_->id != id) return;
        code = command_->code;
        command_->readId = candidate->discId;
        command_->readCategory = candidate->category;
        // A category that is not known and holds anything other than lowercase letters may reach
        // neither a cache key nor the URL. The code is negated only to carry that verdict out of
        // the lock, and the command then ends with kMalformed.
        if (!IsCategoryName(candidate->category) && candidate->category.find_first_not_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos)
            code = -code;  // a category no file or URL may carry
        else if (options_.option05)
            cached = cache_.Get(CddbCache::ReadKey(candidate->category, candidate->discId));
    }
    if (code < 0) {
        Complete(id, -code, status::kMalformed);
        return;
    }
    if (cached) {
        QMetaObject::invokeMethod(this, [this, id, answer = *cached] { HandleReadAnswer(id, answer, true); },
                                  Qt::QueuedConnection);
        return;
    }
    Send(id, CommandUrl("cddb read " + candidate->category + " " + DiscIdText(candidate->discId)));
}

void CCDDBControl::HandleReadAnswer(std::uint64_t id, const std::string& received, bool fromCache) {
    const std::string answer = AnswerAsUtf8(received);
    Stage stage;
    std::uint32_t readId;
    TocFrames toc;
    {
        std::lock_guard lock(mutex_);
        if (!command_ || command_->id != id) return;
        stage = command_->stage;
        readId = command_->readId;
        toc = command_->toc;
    }
    // Which completion code is reported depends on whether a lookup or a full-disc fetch started
    // the read.
    const std::int32_t code = stage == Stage::FullDisc ? completion::kFullDisc : completion::kLookup;
    const ReadAnswer parsed = ParseReadAnswer(answer, readId);
    if (parsed.result != ReadResult::Ok) {
        if (fromCache) {  // a damaged cache file: ask the server instead
            std::string category;
            {
                std::lock_guard lock(mutex_);
                if (!command_ || command_->id != id) return;
                category = command_->readCategory;
            }
            Send(id, CommandUrl("cddb read " + category + " " + DiscIdText(readId)));
            return;
        }
        std::int32_t st = status::kBadSyntax;
        if (parsed.result == ReadResult::NotFound) st = status::kNotFound;
        else if (parsed.result == ReadResult::WrongDisc) st = status::kMalformed;
        else if (parsed.result == ReadResult::Error) st = status::kInvalidField;
        Complete(id, code, st);
        return;
    }
    // The category is the second space-separated word of the first line; for example, "210 rock …"
    // gives "rock". With fewer than two spaces it stays empty.
    const std::vector<std::string> heading = AnswerLines(answer.substr(0, answer.find('\n')));
    std::string cat;
    if (!heading.empty()) {
        const std::string& h = heading[0];
        const std::size_t a = h.find(' ');
        const std::size_t b = a == std::string::npos ? a : h.find(' ', a + 1);
        if (b != std::string::npos) cat = h.substr(a + 1, b - a - 1);
    }
    DiscPtr disc = DiscFromRecord(parsed.record, cat, readId);
    // A record without usable offsets takes the TOC of the query.
    if (disc->toc.starts.empty()) disc->toc = toc;
    // Only an all-lowercase category is remembered for later corrections and used in a cache key.
    if (cat.find_first_not_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos && !cat.empty()) {
        std::lock_guard lock(mutex_);
        // A correction of this disc goes to the same record, one revision on.
        records_[readId] = RecordStamp{cat, parsed.record.revision};
        if (!fromCache && options_.option05) cache_.Put(CddbCache::ReadKey(cat, readId), answer);
    }
    // A lookup stores the disc and reports kExactMatch, while a full-disc fetch hands the disc
    // over in the completion value.
    if (stage == Stage::LookupRead) {
        {
            std::lock_guard lock(mutex_);
            exact_ = disc;
        }
        Complete(id, code, 0, CddbValue{kExactMatch, nullptr});
        return;
    }
    Complete(id, code, 0, CddbValue{0, disc});
}

DiscPtr CCDDBControl::DiscFromRecord(const XmcdRecord& record, const std::string& category,
                                     std::uint32_t discId) const {
    auto disc = std::make_shared<CddbDisc>();
    disc->artist = record.artist;
    disc->title = record.title;
    disc->year = record.year;
    disc->category = category;
    disc->discId = discId;
    disc->genreCode = GenreCodeFor(category, record.genre);
    disc->extendedData = record.extd;
    disc->playOrder = record.playOrder;
    disc->revision = record.revision;
    // The length in frames is worked out wide: a length no disc has must not wrap into one
    // that looks plausible.
    const std::uint64_t leadOut = std::uint64_t{record.lengthSeconds} * 75;
    if (!record.offsets.empty() && record.lengthSeconds > 0 && leadOut <= std::numeric_limits<std::uint32_t>::max()) {
        disc->toc.starts = record.offsets;
        disc->toc.leadOut = static_cast<std::uint32_t>(leadOut);
        // Offsets that do not form a valid TOC are dropped rather than kept half-filled.
        if (!disc->toc.Valid()) disc->toc = TocFrames{};
    }
    // The track count comes from the offsets, or from the titles when there are no offsets, capped
    // at kMaxTracks; tracks without a title get an empty one.
    const std::size_t count = std::min<std::size_t>(
        kMaxTracks, record.offsets.empty() ? record.trackTitles.size() : record.offsets.size());
    disc->tracks.resize(count);
    const bool various = IsVarious(record.artist);
    for (std::size_t n = 0; n < count; ++n) {
        CddbTrack& track = disc->tracks[n];
        track.title = n < record.trackTitles.size() ? record.trackTitles[n] : std::string();
        track.artist = record.artist;
        track.year = record.year;
        track.genreCode = disc->genreCode;
        if (n < record.extt.size()) track.extendedData = record.extt[n];
        // A compilation names each track's artist in its title: "Artist / Title".
        if (various && track.title.find(" / ") != std::string::npos) {
            // The title is copied because it is also one of the outputs of the split.
            SplitArtistTitle(std::string(track.title), track.artist, track.title);
            disc->perTrack = 1;
        }
    }
    return disc;
}

void CCDDBControl::FetchFullDisc(const DiscPtr& candidate, int) {
    std::uint64_t id = 0;
    if (!Begin(Stage::FullDisc, completion::kFullDisc, id)) return;
    // Even a null candidate goes through Begin and Complete, so the caller always receives a
    // completion.
    if (!candidate) {
        Complete(id, completion::kFullDisc, status::kInvalidArgument);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        // The candidate's TOC is kept as the fallback for a record without offsets.
        command_->toc = candidate->toc;
    }
    ReadDisc(id, candidate);
}

std::shared_ptr<const CddbGenreList> CCDDBControl::FetchGenreList(int) {
    {
        std::lock_guard lock(mutex_);
        // Once a list is held, it is returned at once and no command is started.
        if (genres_) return genres_;
    }
    std::uint64_t id = 0;
    if (!Begin(Stage::GenreList, completion::kGenreList, id)) return nullptr;
    std::optional<std::string> cached;
    {
        std::lock_guard lock(mutex_);
        if (options_.option05) cached = cache_.Get(CddbCache::CategoriesKey());
    }
    if (cached) {
        auto list = std::make_shared<CddbGenreList>();
        if (ParseCategoryList(*cached, list->categories)) {
            for (const Genre& g : GenreList()) list->genres.push_back({g.code, g.name});
            std::lock_guard lock(mutex_);
            genres_ = list;
            // A list from the cache frees the slot directly, with no completion posted, because
            // the list is returned here. A cache file that cannot be parsed falls through to the
            // server.
            command_.reset();
            return genres_;
        }
    }
    Send(id, CommandUrl("cddb lscat"));
    // A null result means the list arrives later, through the completion and `genres_`.
    return nullptr;
}

std::shared_ptr<const CddbGenreList> CCDDBControl::FetchSecondList(int) {
    // The second list is the control's own table of finer genres; it needs no server.
    static const std::shared_ptr<const CddbGenreList> list = [] {
        auto l = std::make_shared<CddbGenreList>();
        for (const Genre& g : GenreList()) l->genres.push_back({g.code, g.name});
        l->categories = StandardCategories();
        return l;
    }();
    return list;
}

CddbGenre CCDDBControl::GenreById(const std::string& code) const {
    const Genre* g = GenreByCode(code);
    // An unknown code keeps the code but gets an empty name.
    return CddbGenre{code, g ? g->name : ""};
}

bool CCDDBControl::SubmittableGenre(const std::string& code) const {
    const Genre* g = GenreByCode(code);
    if (!g) return false;
    std::lock_guard lock(mutex_);
    // The genre's category must be among the server's categories once they are fetched, and
    // otherwise among the standard ones.
    const std::vector<std::string>& categories = genres_ ? genres_->categories : StandardCategories();
    return std::find(categories.begin(), categories.end(), g->category) != categories.end();
}

bool CCDDBControl::KnownRecord(std::uint32_t discId, std::string& category, int& revision) const {
    std::lock_guard lock(mutex_);
    // Records read in this session come first; after that, cached reads are tried in the order of
    // the standard categories, and the first one that parses wins.
    if (const auto it = records_.find(discId); it != records_.end()) {
        category = it->second.category;
        revision = it->second.revision;
        return true;
    }
    for (const std::string& c : StandardCategories()) {
        const std::optional<std::string> cached = cache_.Get(CddbCache::ReadKey(c, discId));
        if (!cached) continue;
        const ReadAnswer parsed = ParseReadAnswer(AnswerAsUtf8(*cached), discId);
        if (parsed.result != ReadResult::Ok) continue;
        category = c;
        revision = parsed.record.revision;
        return true;
    }
    return false;
}

DiscPtr CCDDBControl::NewDiscFromToc(const std::string& tocText) {
    TocFrames toc;
    if (!ParseTocText(tocText, toc)) return nullptr;
    auto disc = std::make_shared<CddbDisc>();
    disc->toc = toc;
    // The id is computed from the TOC, and every track starts blank.
    disc->discId = DiscIdOf(toc);
    disc->tracks.resize(toc.starts.size());
    return disc;
}

int CCDDBControl::SubmitDisc(const DiscPtr& disc, int) {
    std::uint64_t id = 0;
    if (!Begin(Stage::Submit, completion::kSubmit, id)) return 0;
    const CddbUser user = LoadCddbUser();
    const Genre* genre = disc ? GenreByCode(disc->genreCode) : nullptr;
    // The e-mail address is checked before the disc, so a user without one gets kNoEmail whatever
    // the disc holds.
    if (!PlausibleEmail(user.email)) {
        Complete(id, completion::kSubmit, status::kNoEmail);
        return 0;
    }
    if (!disc || !disc->toc.Valid() || !genre || !SubmittableGenre(disc->genreCode)) {
        Complete(id, completion::kSubmit, !disc || !disc->toc.Valid() ? status::kInvalidArgument : status::kInvalidField);
        return 0;
    }
    const std::uint32_t discId = DiscIdOf(disc->toc);
    // A disc the server has is corrected in its own record: the category it was read from
    // and the revision after the one read. A new disc is filed under its genre's category.
    std::string category = genre->category;
    int revision = 0;
    // For example, a disc read at revision 3 is sent as revision 4, a known record at revision 0
    // as revision 1, and a new disc as revision 0 under its genre's category.
    if (IsCategoryName(disc->category) && disc->discId == discId) {
        category = disc->category;
        revision = disc->revision + 1;
    } else if (std::string known; KnownRecord(discId, known, revision)) {
        category = known;
        ++revision;
    }
    XmcdRecord record;
    record.offsets = disc->toc.starts;
    record.lengthSeconds = disc->toc.LengthSeconds();
    record.revision = revision;
    record.discIds = {discId};
    record.artist = disc->artist;
    record.title = disc->title;
    record.year = disc->year;
    record.genre = genre->name;
    record.extd = disc->extendedData;
    record.playOrder = disc->playOrder;
    for (const CddbTrack& t : disc->tracks) {
        // A track's own artist goes into its title only on per-track discs and only when it
        // differs from the disc's artist.
        const bool ownArtist = disc->perTrack && !t.artist.empty() && t.artist != disc->artist;
        record.trackTitles.push_back(ownArtist ? JoinArtistTitle(t.artist, t.title) : t.title);
        record.extt.push_back(t.extendedData);
    }
    const std::string body = WriteXmcd(record, std::string("Velmora ") + VELMORA_VERSION);
    std::string url = Server();
    const std::size_t query = url.find('?');
    // For example, ".../cddb.cgi?x" becomes ".../submit.cgi"; 8 is the length of "cddb.cgi", and
    // other URLs are used as they are.
    if (query != std::string::npos) url.resize(query);
    if (const std::size_t at = url.rfind("cddb.cgi"); at != std::string::npos && at + 8 == url.size())
        url.replace(at, 8, "submit.cgi");
    bool test;
    {
        std::lock_guard lock(mutex_);
        test = submitTest_;
    }
    Send(id, url, body,
         {{"Category", category},
          {"Discid", DiscIdText(discId)},
          {"User-Email", user.email},
          {"Submit-Mode", test ? "test" : "submit"},
          {"Charset", "UTF-8"},
          {"X-Cddbd-Note", "Sent by Velmora"}});
    // The outcome arrives through the completion sink.
    return 0;
}

void CCDDBControl::ClearCache(int) {
    std::lock_guard lock(mutex_);
    // The number of files removed is discarded.
    cache_.Clear();
}

int CCDDBControl::ShowDiscDialog(const DiscPtr& disc, int mode) {
    if (!disc || !discDialog_) return 0;
    return discDialog_(*disc, mode);
}

std::shared_ptr<CddbOptions> CCDDBControl::GetOptions() const {
    std::lock_guard lock(mutex_);
    // The caller gets a copy, so editing it changes nothing until ApplyOptions is called.
    return std::make_shared<CddbOptions>(options_);
}

void CCDDBControl::ApplyOptions(const CddbOptions& options) {
    std::lock_guard lock(mutex_);
    options_ = options;
    // The cache folder follows the options, so answers are written to the folder the user last
    // chose.
    cache_.SetFolder(options.cacheFolder);
}

int CCDDBControl::CheckRegistered(int secondTry) {
    CddbUser user = LoadCddbUser();
    if (user.Registered()) return 1;
    // The prompt is shown only on the second try, and a user is saved only after a prompt that
    // left them registered.
    if (secondTry != 1 || !registrationPrompt_) return 0;
    if (!registrationPrompt_(user) || !user.Registered()) return 0;
    return SaveCddbUser(user) ? 1 : 0;
}

void CCDDBControl::SetClientIdentity(const std::string&, const std::string&, const std::string& version,
                                     const std::string&) {
    // The protocol names the client in "hello" only; the version is the program's own.
    std::lock_guard lock(mutex_);
    // Only the version is kept; the other arguments are ignored.
    clientVersion_ = version;
}

std::string CCDDBControl::TocFromDevice(std::uint32_t deviceId) {
    if (!tocSource_) return {};
    cdrom::DiscToc toc;
    if (!tocSource_(deviceId, toc)) return {};
    const TocFrames frames = FramesOfToc(toc);
    // An empty string stands for every failure: no source, no TOC, or frames that are not valid.
    return frames.Valid() ? TocText(frames) : std::string();
}

void CCDDBControl::RegisterUser() {
    if (!registrationPrompt_) return;
    CddbUser user = LoadCddbUser();
    // The user is saved only when the prompt returns true.
    if (registrationPrompt_(user)) SaveCddbUser(user);
}

void CCDDBControl::ShowBrowser(const DiscPtr& disc) {
    if (browser_) browser_(disc);
}

DiscPtr CCDDBControl::ExactMatch() const {
    std::lock_guard lock(mutex_);
    return exact_;
}

std::shared_ptr<CddbMatchList> CCDDBControl::MatchList() const {
    std::lock_guard lock(mutex_);
    // Callers get an empty list rather than null before any lookup has matched several discs.
    return matches_ ? matches_ : std::make_shared<CddbMatchList>();
}

// The handle is stored atomically so worker threads can read it; the second argument is ignored.
void CCDDBControl::AttachWindow(std::uint32_t window, int) { attached_.store(window); }

}  // namespace velmora::cddb
