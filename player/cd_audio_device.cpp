#include "player/cd_audio_device.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/settings.h"
#include "cdrom/cd_device.h"
#include "cdrom/command_sets.h"
#include "platform/pcm_output.h"
#include "platform/scsi_codes.h"

namespace velmora::player {
namespace {

using cdrom::kFrameBytes;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kSamplesPerFrame = kFrameBytes / platform::kPcmFrameBytes;  // 588
// One read: a third of a second, well inside the 255 frames a read may ask for. The first
// read of a play is shorter, so that sound starts soon even from a slow drive.
constexpr std::uint32_t kChunkFrames = 25;
constexpr std::uint32_t kFirstChunkFrames = 5;
// Chunks the reader keeps read ahead of the one being written.
constexpr std::size_t kChunksAhead = 2;
// The output's buffer: what the writer keeps queued ahead of the sound.
constexpr unsigned kOutputBufferMs = 1500;
constexpr long kOutputBufferSamples = static_cast<long>(platform::kPcmRate) * kOutputBufferMs / 1000;
// How long the writer waits for room or for the reader before it looks at its commands
// again; bounds the time a command takes.
constexpr int kPollMs = 20;
// Time allowed beyond what the output still held at the last write before a play counts
// as heard to its end, for outputs whose reported delay never comes down to 0.
constexpr auto kDrainMargin = std::chrono::milliseconds(250);

std::atomic<bool> g_silentOutput{false};
std::mutex g_hookMutex;
std::function<std::unique_ptr<platform::PcmOutput>()> g_outputFactory;
const platform::CorvaneClient* g_corvaneClient = nullptr;

enum class Mode { Idle, Playing, Paused };

// Audio read for the writer; a chunk the drive could not read holds silence.
struct Chunk {
    std::uint32_t lba = 0;
    std::uint32_t frames = 0;
    std::vector<std::uint8_t> data;
};

// A run of unreadable frames, told in one log line when it ends.
struct UnreadableStretch {
    std::uint32_t first = 0, end = 0;
    std::string reason;

    void Add(std::uint32_t lba, std::uint32_t frames, std::string why, char letter) {
        if (end != first && lba != end) Report(letter);
        if (end == first) {
            first = lba;
            reason = std::move(why);
        }
        end = lba + frames;
    }
    void Report(char letter) {
        if (end == first) return;
        std::fprintf(stderr, "Velmora: CD player: frames %u to %u of drive %c unreadable (%s); played as silence\n",
                     first, end - 1, letter, reason.c_str());
        first = end = 0;
    }
};

struct Device {
    std::uint32_t id = 0;
    char letter = 0;
    cdrom::CdDevice drive;

    std::mutex mutex;  // guards everything below
    cdrom::DiscToc toc;
    std::condition_variable wake;        // commands and read chunks for the writer
    std::condition_variable acked;       // the writer has taken a command
    std::condition_variable readerWake;  // work for the reader
    std::thread writer;
    std::thread reader;
    bool quit = false;
    Mode mode = Mode::Idle;
    std::uint64_t generation = 0;  // every command that changes what plays counts up
    std::uint64_t taken = 0;       // the generation the writer last took
    std::uint32_t from = 0, to = 0;  // LBA range of the play, `to` exclusive
    std::uint32_t position = 0;      // LBA played up to
    platform::WindowHandle notify = 0;
    bool completed = false;

    // The reader's work: the run it reads for (0: none) and the next frames to read.
    std::uint64_t readRun = 0;
    std::uint32_t readStart = 0, readNext = 0, readEnd = 0;
    std::deque<Chunk> readAhead;
    bool reading = false;        // a command of the reader is at the drive
    bool ejectQueued = false;    // the reader opens the door after its read
    bool ejectRunning = false;   // a caller opens the door; the reader waits
    bool readerDone = false;

    // The drive is busy with the reader's command: requests that would queue behind it
    // answer from what is known instead.
    bool DriveBusy() const { return reading || ejectQueued; }

    ~Device() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            quit = true;
            wake.notify_all();
            readerWake.notify_all();
        }
        if (writer.joinable()) writer.join();
        if (reader.joinable()) reader.join();
    }
};

std::mutex g_tableMutex;
std::map<std::uint32_t, std::shared_ptr<Device>> g_devices;
// Closed devices whose reader was still at the drive; they go once it has finished.
std::vector<std::shared_ptr<Device>> g_retired;
std::uint32_t g_lastId = 0;

std::shared_ptr<Device> Find(std::uint32_t id) {
    std::lock_guard<std::mutex> lock(g_tableMutex);
    auto it = g_devices.find(id);
    return it == g_devices.end() ? nullptr : it->second;
}

// Ends the closed devices whose reader has finished (their threads have returned).
void SweepRetired() {
    std::vector<std::shared_ptr<Device>> finished;
    {
        std::lock_guard<std::mutex> table(g_tableMutex);
        for (auto it = g_retired.begin(); it != g_retired.end();) {
            std::lock_guard<std::mutex> lock((*it)->mutex);
            if ((*it)->readerDone) {
                finished.push_back(std::move(*it));
                it = g_retired.erase(it);
            } else {
                ++it;
            }
        }
    }
}

std::unique_ptr<platform::PcmOutput> MakeOutput() {
    {
        std::lock_guard<std::mutex> lock(g_hookMutex);
        if (g_outputFactory) return g_outputFactory();
    }
    return g_silentOutput.load() ? platform::OpenSilentSink(kOutputBufferMs) : platform::OpenPcmOutput(kOutputBufferMs);
}

std::uint32_t LeadOut(const cdrom::DiscToc& toc) { return toc.trackCount > 0 ? toc.tracks[toc.trackCount - 1].end : 0; }

// Re-reads the table of contents under the device's lock.
bool ReadToc(Device& d) { return cdrom::ReadDiscToc(d.drive, d.toc); }

bool HaveTrack(const Device& d, int track) { return d.toc.readOk && track >= 1 && track <= d.toc.trackCount; }

// A TMSF position as an LBA; false outside the disc. A position may name the end of its
// track (the length), which is where a play of the whole track stops.
bool TmsfToLba(const Device& d, std::uint32_t tmsf, std::uint32_t& lba) {
    const int track = static_cast<int>(TmsfTrack(tmsf));
    if (!HaveTrack(d, track)) return false;
    lba = d.toc.tracks[track - 1].start +
          cdrom::Msf{TmsfMinute(tmsf), TmsfSecond(tmsf), TmsfFrame(tmsf)}.Frames();
    return lba <= LeadOut(d.toc);
}

std::uint32_t LbaToTmsf(const Device& d, std::uint32_t lba) {
    if (!d.toc.readOk || d.toc.trackCount == 0) return 0;
    int row = 0;
    while (row + 1 < d.toc.trackCount && lba >= d.toc.tracks[row + 1].start) ++row;
    const cdrom::TrackSpan& span = d.toc.tracks[row];
    const cdrom::Msf at = cdrom::Msf::FromFrames(std::min(lba, span.end) - std::min(lba, span.start));
    return PackTmsf(static_cast<std::uint32_t>(row + 1), at.minute, at.second, at.frame);
}

// Tells the writer about a new command and waits until it has taken it. The writer never
// waits for the drive, so this takes at most one of its polls, whatever the drive does.
void Command(Device& d, std::unique_lock<std::mutex>& lock) {
    ++d.generation;
    d.completed = false;
    if (!d.writer.joinable()) return;
    d.wake.notify_all();
    d.acked.wait(lock, [&d] { return d.taken == d.generation; });
}

// Points the reader at a new run (0: none); what it read for an earlier run is dropped,
// and a read still at the drive is dropped when it returns.
void ReadFor(Device& d, std::uint64_t run, std::uint32_t start, std::uint32_t end) {
    d.readRun = run;
    d.readStart = d.readNext = start;
    d.readEnd = end;
    d.readAhead.clear();
    d.readerWake.notify_all();
}

bool OpenDoor(Device& d) {
    cdrom::ScsiCommand eject;
    eject.cdb[0] = scsi::kStartStopUnit;
    eject.cdb[4] = 0x02;  // load/eject with start 0: open the door
    eject.cdbLength = 6;
    eject.direction = cdrom::DataDirection::ToDrive;
    return d.drive.Execute(eject);
}

// The reader: reads the run's frames chunk by chunk through the drive's audio read, a few
// chunks ahead of the writer. It alone waits for the drive; a command only repoints it,
// and a chunk that comes back for a run that is no longer wanted is dropped. A chunk the
// drive cannot read becomes silence, so the play goes on (and ends, and the next track
// follows) past a damaged spot.
void ReadThread(Device* d) {
    UnreadableStretch unreadable;
    std::unique_lock<std::mutex> lock(d->mutex);
    for (;;) {
        if (d->ejectQueued) {
            d->ejectQueued = false;
            d->reading = true;
            lock.unlock();
            OpenDoor(*d);
            lock.lock();
            d->reading = false;
            continue;
        }
        if (d->quit) break;
        const bool wanted = d->readRun != 0 && d->readNext < d->readEnd && d->readAhead.size() < kChunksAhead &&
                            !d->ejectRunning;
        if (!wanted) {
            unreadable.Report(d->letter);
            d->readerWake.wait(lock);
            continue;
        }
        const std::uint64_t run = d->readRun;
        Chunk chunk;
        chunk.lba = d->readNext;
        chunk.frames = std::min(chunk.lba == d->readStart ? kFirstChunkFrames : kChunkFrames, d->readEnd - chunk.lba);
        d->reading = true;
        lock.unlock();

        chunk.data.assign(static_cast<std::size_t>(chunk.frames) * kFrameBytes, 0);
        const cdrom::ReadRequest request{chunk.lba, chunk.frames, chunk.frames * static_cast<std::uint32_t>(kFrameBytes),
                                         chunk.data.data()};
        const bool read = d->drive.ReadAudio(request);
        std::string why;
        if (!read) {
            // A drive may have filled part of the buffer before it failed.
            std::fill(chunk.data.begin(), chunk.data.end(), 0);
            why = d->drive.LastFailureText();
        }

        lock.lock();
        d->reading = false;
        if (run != d->readRun) continue;  // stopped or superseded while at the drive
        if (read) unreadable.Report(d->letter);
        else unreadable.Add(chunk.lba, chunk.frames, std::move(why), d->letter);
        d->readNext += chunk.frames;
        d->readAhead.push_back(std::move(chunk));
        d->wake.notify_all();
    }
    unreadable.Report(d->letter);
    d->readerDone = true;
}

// The writer: keeps the output's buffer full from the reader's chunks; on a command it
// drops what is queued and notes the exact position heard. It never waits for the drive.
void PlayThread(Device* d) {
    std::unique_ptr<platform::PcmOutput> out = MakeOutput();
    Chunk current;
    std::uint64_t running = 0;
    bool active = false;
    std::uint32_t start = 0, end = 0;  // LBAs: first of the run, end
    std::uint32_t queuedTo = 0;        // LBA after the last chunk taken from the reader
    long long written = 0;             // samples written in this run
    std::uint32_t pendingOffset = 0, pendingSamples = 0;
    Clock::time_point drainedBy{};     // when the output must have played what it holds
    platform::WindowHandle notify = 0;

    auto heard = [&] {
        const long long played = std::max(0LL, written - out->Delay());
        return std::min<std::uint32_t>(end, start + static_cast<std::uint32_t>(played / kSamplesPerFrame));
    };

    std::unique_lock<std::mutex> lock(d->mutex);
    while (!d->quit) {
        if (d->taken != d->generation || d->mode != Mode::Playing) {
            if (active) {
                d->position = heard();
                out->Drop();
                active = false;
                ReadFor(*d, 0, 0, 0);
            }
            if (d->mode == Mode::Playing && running != d->generation) {
                running = d->generation;
                start = queuedTo = d->from;
                end = d->to;
                written = 0;
                pendingSamples = 0;
                notify = d->notify;
                d->position = start;
                active = true;
                ReadFor(*d, running, start, end);
            }
            d->taken = d->generation;
            d->acked.notify_all();
            if (!active) {
                d->wake.wait(lock);
                continue;
            }
        }

        if (pendingSamples == 0 && !d->readAhead.empty()) {
            current = std::move(d->readAhead.front());
            d->readAhead.pop_front();
            d->readerWake.notify_all();
            queuedTo = current.lba + current.frames;
            pendingOffset = 0;
            pendingSamples = current.frames * kSamplesPerFrame;
        }
        if (pendingSamples == 0 && queuedTo < end) {
            // The reader is behind (a slow or retrying drive): the output runs dry meanwhile.
            // Its next chunk and every command wake this wait.
            d->wake.wait(lock);
            continue;
        }

        lock.unlock();
        bool failed = false;
        bool finished = false;
        if (pendingSamples > 0) {
            const long room = out->WaitForRoom(kPollMs);
            if (room < 0) {
                failed = true;
            } else if (room > 0) {
                const std::uint32_t n = std::min<std::uint32_t>(pendingSamples, static_cast<std::uint32_t>(room));
                lock.lock();
                const bool now = d->generation == running && d->mode == Mode::Playing;
                lock.unlock();
                if (now) {
                    failed = !out->Write(current.data.data() + pendingOffset * platform::kPcmFrameBytes, n);
                    written += n;
                    pendingOffset += n;
                    pendingSamples -= n;
                    // The output cannot hold more than its buffer nor more than this run
                    // wrote, whatever delay it reports.
                    const long held = std::clamp<long>(out->Delay(), 0,
                                                       static_cast<long>(std::min<long long>(written, kOutputBufferSamples)));
                    drainedBy = Clock::now() + std::chrono::microseconds(held * 1000000LL / platform::kPcmRate) +
                                kDrainMargin;
                }
            }
        } else {
            // All queued: let the last frames play out, then the play has ended. The output
            // says so by its delay reaching 0, or the clock does once the time it needs for
            // what it held at the last write has passed.
            out->Flush();
            const long delay = out->Delay();
            finished = delay == 0 || Clock::now() >= drainedBy;
            if (!finished)
                std::this_thread::sleep_for(std::chrono::milliseconds(
                    std::clamp<long>(delay * 1000 / platform::kPcmRate, 1, kPollMs)));
        }
        lock.lock();
        if (!active || d->generation != running || d->mode != Mode::Playing) continue;
        d->position = heard();
        if (failed || finished) {
            // An output that fails ends the play quietly; only a play heard to its end is
            // reported.
            out->Drop();
            active = false;
            ReadFor(*d, 0, 0, 0);
            d->mode = Mode::Idle;
            d->position = finished ? end : d->position;
            if (finished) {
                d->completed = true;
                if (notify != 0) platform::PostMessage(notify, kCdAudioNotifyMessage, kNotifySuccessful, d->id);
            }
        }
    }
    if (active) out->Drop();
}

}  // namespace

void CdAudioUseSilentOutput(bool silent) { g_silentOutput.store(silent); }

void CdAudioUseOutput(std::function<std::unique_ptr<platform::PcmOutput>()> make) {
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_outputFactory = std::move(make);
}

void CdAudioUseCorvaneClient(const platform::CorvaneClient* client) {
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_corvaneClient = client;
}

std::uint32_t NextDeviceId(std::uint32_t last, const std::function<bool(std::uint32_t)>& inUse) {
    std::uint32_t id = last;
    do {
        id = id >= kLastDeviceId ? 1 : id + 1;
    } while (inUse(id));
    return id;
}

std::uint32_t CdAudioOpen(char driveLetter, std::uint32_t& id, const cdrom::CdDevice* listed,
                          const cdrom::DiscToc* toc) {
    id = 0;
    SweepRetired();
    auto d = std::make_shared<Device>();
    {
        std::lock_guard<std::mutex> lock(g_hookMutex);
        if (g_corvaneClient) d->drive.SetCorvaneClient(g_corvaneClient);
    }
    if (listed) d->drive.CopyDriveList(*listed);
    else d->drive.EnumerateDrives();
    const int index = d->drive.IndexOfLetter(driveLetter);
    if (index < 0) return kDeviceNoDrive;
    d->drive.SetDriveType(cdrom::DriveTypeFromSetting(Settings().DeviceType));
    if (!d->drive.SelectDrive(index)) return kDeviceNoDrive;
    d->letter = driveLetter;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        // An empty drive opens too; Ready tells when a disc came.
        if (toc) d->toc = *toc;
        else ReadToc(*d);
    }
    std::lock_guard<std::mutex> lock(g_tableMutex);
    g_lastId = NextDeviceId(g_lastId, [](std::uint32_t candidate) { return g_devices.count(candidate) != 0; });
    d->id = g_lastId;
    g_devices[d->id] = d;
    id = d->id;
    return kDeviceOk;
}

std::uint32_t CdAudioClose(std::uint32_t id) {
    std::shared_ptr<Device> d;
    {
        std::lock_guard<std::mutex> lock(g_tableMutex);
        auto it = g_devices.find(id);
        if (it == g_devices.end()) return kDeviceInvalidId;
        d = std::move(it->second);
        g_devices.erase(it);
    }
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->mode = Mode::Idle;
        ++d->generation;
        d->quit = true;
        d->wake.notify_all();
        d->readerWake.notify_all();
    }
    // The writer ends within a poll and closes the output with it. A reader still at the
    // drive is not waited for: the device goes once its command has returned.
    if (d->writer.joinable()) d->writer.join();
    bool readerBusy = false;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        readerBusy = d->DriveBusy();
    }
    if (readerBusy) {
        std::lock_guard<std::mutex> lock(g_tableMutex);
        g_retired.push_back(std::move(d));
    }
    d.reset();
    SweepRetired();
    return kDeviceOk;
}

std::uint32_t CdAudioStop(std::uint32_t id) {
    std::shared_ptr<Device> d = Find(id);
    if (!d) return kDeviceInvalidId;
    std::unique_lock<std::mutex> lock(d->mutex);
    d->mode = Mode::Idle;
    Command(*d, lock);
    return kDeviceOk;
}

std::uint32_t CdAudioPause(std::uint32_t id) {
    std::shared_ptr<Device> d = Find(id);
    if (!d) return kDeviceInvalidId;
    std::unique_lock<std::mutex> lock(d->mutex);
    if (d->mode != Mode::Playing) return kDeviceOk;
    d->mode = Mode::Paused;
    Command(*d, lock);
    return kDeviceOk;
}

std::uint32_t CdAudioResume(std::uint32_t id) {
    std::shared_ptr<Device> d = Find(id);
    if (!d) return kDeviceInvalidId;
    std::unique_lock<std::mutex> lock(d->mutex);
    if (d->mode != Mode::Paused) return kDeviceOk;
    // The same play goes on from the frame heard last, with its end and its notice.
    d->from = d->position;
    d->mode = Mode::Playing;
    Command(*d, lock);
    return kDeviceOk;
}

std::uint32_t CdAudioEject(std::uint32_t id) {
    std::shared_ptr<Device> d = Find(id);
    if (!d) return kDeviceInvalidId;
    std::unique_lock<std::mutex> lock(d->mutex);
    if (d->DriveBusy()) {
        // The reader is at the drive: it opens the door when its command returns.
        d->ejectQueued = true;
        d->readerWake.notify_all();
        return kDeviceOk;
    }
    d->ejectRunning = true;  // the reader starts no read meanwhile
    lock.unlock();
    const bool opened = OpenDoor(*d);
    lock.lock();
    d->ejectRunning = false;
    d->readerWake.notify_all();
    return opened ? kDeviceOk : kDeviceHardware;
}

std::uint32_t CdAudioReady(std::uint32_t id, bool& ready) {
    ready = false;
    std::shared_ptr<Device> d = Find(id);
    if (!d) return kDeviceInvalidId;
    std::lock_guard<std::mutex> lock(d->mutex);
    // While it plays the disc is there; the table is not read again under the reader.
    ready = d->mode != Mode::Idle || d->DriveBusy() ? d->toc.readOk : ReadToc(*d);
    return kDeviceOk;
}

std::uint32_t CdAudioSetTimeFormat(std::uint32_t id) { return Find(id) ? kDeviceOk : kDeviceInvalidId; }

std::uint32_t CdAudioPosition(std::uint32_t id, std::uint32_t& tmsf) {
    tmsf = 0;
    std::shared_ptr<Device> d = Find(id);
    if (!d) return kDeviceInvalidId;
    std::lock_guard<std::mutex> lock(d->mutex);
    if (!d->toc.readOk) return kDeviceNotReady;
    tmsf = LbaToTmsf(*d, d->position);
    return kDeviceOk;
}

std::uint32_t CdAudioTrackCount(std::uint32_t id, int& count) {
    count = 0;
    std::shared_ptr<Device> d = Find(id);
    if (!d) return kDeviceInvalidId;
    std::lock_guard<std::mutex> lock(d->mutex);
    // The table read at open or by the last Ready.
    if (!d->toc.readOk) return kDeviceNotReady;
    count = d->toc.trackCount;
    return kDeviceOk;
}

std::uint32_t CdAudioTrackIsAudio(std::uint32_t id, int track, bool& audio) {
    audio = false;
    std::shared_ptr<Device> d = Find(id);
    if (!d) return kDeviceInvalidId;
    std::lock_guard<std::mutex> lock(d->mutex);
    if (!HaveTrack(*d, track)) return kDeviceBadPosition;
    // Control bit 2 of the descriptor marks a data track.
    audio = (d->toc.raw[4 + 8 * (track - 1) + 1] & 0x04) == 0;
    return kDeviceOk;
}

std::uint32_t CdAudioTrackStart(std::uint32_t id, int track, std::uint32_t& tmsf) {
    tmsf = 0;
    std::shared_ptr<Device> d = Find(id);
    if (!d) return kDeviceInvalidId;
    std::lock_guard<std::mutex> lock(d->mutex);
    if (!HaveTrack(*d, track)) return kDeviceBadPosition;
    tmsf = LbaToTmsf(*d, d->toc.tracks[track - 1].start);
    return kDeviceOk;
}

std::uint32_t CdAudioTrackLength(std::uint32_t id, int track, std::uint32_t& msf) {
    msf = 0;
    std::shared_ptr<Device> d = Find(id);
    if (!d) return kDeviceInvalidId;
    std::lock_guard<std::mutex> lock(d->mutex);
    if (!HaveTrack(*d, track)) return kDeviceBadPosition;
    const cdrom::TrackSpan& span = d->toc.tracks[track - 1];
    const cdrom::Msf length = cdrom::Msf::FromFrames(span.end - span.start);
    msf = PackMsf(length.minute, length.second, length.frame);
    return kDeviceOk;
}

std::uint32_t CdAudioPlay(std::uint32_t id, std::uint32_t fromTmsf, std::uint32_t toTmsf,
                          platform::WindowHandle notify) {
    std::shared_ptr<Device> d = Find(id);
    if (!d) return kDeviceInvalidId;
    std::unique_lock<std::mutex> lock(d->mutex);
    if (!d->toc.readOk) return kDeviceNotReady;
    std::uint32_t from = 0, to = 0;
    if (!TmsfToLba(*d, fromTmsf, from) || !TmsfToLba(*d, toTmsf, to) || from >= to) return kDeviceBadPosition;
    d->from = from;
    d->to = to;
    d->notify = notify;
    d->mode = Mode::Playing;
    if (!d->writer.joinable()) {
        d->writer = std::thread(PlayThread, d.get());
        d->reader = std::thread(ReadThread, d.get());
    }
    Command(*d, lock);
    return kDeviceOk;
}

std::uint32_t CdAudioSetDriveType(std::uint32_t id, cdrom::DriveType type) {
    std::shared_ptr<Device> d = Find(id);
    if (!d) return kDeviceInvalidId;
    std::lock_guard<std::mutex> lock(d->mutex);
    // The same type again would only make a drive that needs it select its mode anew.
    if (d->drive.driveType() != type) d->drive.SetDriveType(type);
    return kDeviceOk;
}

bool CdAudioTakeCompletion(std::uint32_t id) {
    std::shared_ptr<Device> d = Find(id);
    if (!d) return false;
    std::lock_guard<std::mutex> lock(d->mutex);
    return std::exchange(d->completed, false);
}

std::uint32_t CdAudioMediaIdentity(std::uint32_t id, std::string& identity) {
    identity.clear();
    std::shared_ptr<Device> d = Find(id);
    if (!d) return kDeviceInvalidId;
    std::lock_guard<std::mutex> lock(d->mutex);
    if (!d->toc.readOk || d->toc.trackCount == 0) return kDeviceNotReady;
    identity = std::to_string(cdrom::MediaIdentity(d->toc.raw.data()));
    return kDeviceOk;
}

bool CdAudioDeviceToc(std::uint32_t deviceId, cdrom::DiscToc& toc) {
    std::shared_ptr<Device> d = Find(deviceId);
    if (!d) return false;
    std::lock_guard<std::mutex> lock(d->mutex);
    // Reading the table again while the device plays would only compete with the reader.
    if (d->mode == Mode::Idle && !d->DriveBusy() && !ReadToc(*d)) return false;
    if (!d->toc.readOk) return false;
    toc = d->toc;
    return true;
}

}  // namespace velmora::player
