#include "player/cd_audio_device.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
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

constexpr std::uint32_t kSamplesPerFrame = kFrameBytes / platform::kPcmFrameBytes;  // 588
// One read: a third of a second, well inside the 255 frames a read may ask for. The first
// read of a play is shorter, so that sound starts soon even from a slow drive.
constexpr std::uint32_t kChunkFrames = 25;
constexpr std::uint32_t kFirstChunkFrames = 5;
// The output's buffer: what the reader keeps queued ahead of the sound.
constexpr unsigned kOutputBufferMs = 1500;
// How long the thread waits for room before it looks at its commands again; bounds the
// time a stop or pause takes.
constexpr int kPollMs = 20;

std::atomic<bool> g_silentOutput{false};

enum class Mode { Idle, Playing, Paused };

struct Device {
    std::uint32_t id = 0;
    char letter = 0;
    cdrom::CdDevice drive;

    std::mutex mutex;  // guards everything below
    cdrom::DiscToc toc;
    std::condition_variable wake;  // commands for the thread
    std::condition_variable acked;  // the thread has taken a command
    std::thread thread;
    bool quit = false;
    Mode mode = Mode::Idle;
    std::uint64_t generation = 0;  // every command that changes what plays counts up
    std::uint64_t taken = 0;       // the generation the thread last took
    std::uint32_t from = 0, to = 0;  // LBA range of the play, `to` exclusive
    std::uint32_t position = 0;      // LBA played up to
    platform::WindowHandle notify = 0;
    bool completed = false;

    ~Device() {
        // Closed devices have ended their thread; one left open at exit ends it here.
        if (!thread.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(mutex);
            quit = true;
            wake.notify_all();
        }
        thread.join();
    }
};

std::mutex g_tableMutex;
std::map<std::uint32_t, std::shared_ptr<Device>> g_devices;
std::uint32_t g_lastId = 0;

std::shared_ptr<Device> Find(std::uint32_t id) {
    std::lock_guard<std::mutex> lock(g_tableMutex);
    auto it = g_devices.find(id);
    return it == g_devices.end() ? nullptr : it->second;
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

// Tells the thread about a new command and waits until it has taken it.
void Command(Device& d, std::unique_lock<std::mutex>& lock) {
    ++d.generation;
    d.completed = false;
    if (!d.thread.joinable()) return;
    d.wake.notify_all();
    d.acked.wait(lock, [&d] { return d.taken == d.generation; });
}

// The playing thread: reads the range chunk by chunk through the drive's read command and
// keeps the output's buffer full; on a command it drops what is queued and notes the
// exact position heard.
void PlayThread(Device* d) {
    std::unique_ptr<platform::PcmOutput> out =
        g_silentOutput.load() ? platform::OpenSilentSink(kOutputBufferMs) : platform::OpenPcmOutput(kOutputBufferMs);
    std::vector<std::uint8_t> chunk(kChunkFrames * kFrameBytes);
    std::uint64_t running = 0;
    bool active = false;
    std::uint32_t start = 0, next = 0, end = 0;  // LBAs: first of the run, next to read, end
    long long written = 0;                        // samples written in this run
    std::uint32_t pendingOffset = 0, pendingSamples = 0;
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
            }
            if (d->mode == Mode::Playing && running != d->generation) {
                running = d->generation;
                start = next = d->from;
                end = d->to;
                written = 0;
                pendingSamples = 0;
                notify = d->notify;
                d->position = start;
                active = true;
            }
            d->taken = d->generation;
            d->acked.notify_all();
            if (!active) {
                d->wake.wait(lock);
                continue;
            }
        }

        lock.unlock();
        bool failed = false;
        bool finished = false;
        if (pendingSamples == 0 && next < end) {
            const std::uint32_t frames = std::min(next == start ? kFirstChunkFrames : kChunkFrames, end - next);
            cdrom::ReadRequest request{next, frames, frames * static_cast<std::uint32_t>(kFrameBytes), chunk.data()};
            failed = !d->drive.ReadAudio(request);
            if (!failed) {
                next += frames;
                pendingOffset = 0;
                pendingSamples = frames * kSamplesPerFrame;
            }
        }
        if (!failed && pendingSamples > 0) {
            const long room = out->WaitForRoom(kPollMs);
            if (room < 0) {
                failed = true;
            } else if (room > 0) {
                const std::uint32_t n = std::min<std::uint32_t>(pendingSamples, static_cast<std::uint32_t>(room));
                lock.lock();
                const bool current = d->generation == running && d->mode == Mode::Playing;
                lock.unlock();
                if (current) {
                    failed = !out->Write(chunk.data() + pendingOffset * platform::kPcmFrameBytes, n);
                    written += n;
                    pendingOffset += n;
                    pendingSamples -= n;
                }
            }
        } else if (!failed && next >= end) {
            // All queued: let the last frames play out, then the play has ended.
            out->Flush();
            const long delay = out->Delay();
            finished = delay == 0;
            if (!finished)
                std::this_thread::sleep_for(std::chrono::milliseconds(
                    std::clamp<long>(delay * 1000 / platform::kPcmRate, 1, kPollMs)));
        }
        lock.lock();
        if (!active || d->generation != running || d->mode != Mode::Playing) continue;
        d->position = heard();
        if (failed || finished) {
            // A failed play ends quietly; only a play heard to its end is reported.
            out->Drop();
            active = false;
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

std::uint32_t CdAudioOpen(char driveLetter, std::uint32_t& id) {
    id = 0;
    auto d = std::make_shared<Device>();
    d->drive.EnumerateDrives();
    const int index = d->drive.IndexOfLetter(driveLetter);
    if (index < 0) return kDeviceNoDrive;
    d->drive.SetDriveType(cdrom::DriveTypeFromSetting(Settings().DeviceType));
    if (!d->drive.SelectDrive(index)) return kDeviceNoDrive;
    d->letter = driveLetter;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        ReadToc(*d);  // an empty drive opens too; Ready tells when a disc came
    }
    std::lock_guard<std::mutex> lock(g_tableMutex);
    do {
        ++g_lastId;
    } while (g_lastId == 0 || g_devices.count(g_lastId) != 0);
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
        std::unique_lock<std::mutex> lock(d->mutex);
        d->mode = Mode::Idle;
        Command(*d, lock);
    }
    d.reset();  // the thread ends with the device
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
    cdrom::ScsiCommand eject;
    eject.cdb[0] = scsi::kStartStopUnit;
    eject.cdb[4] = 0x02;  // load/eject with start 0: open the door
    eject.cdbLength = 6;
    eject.direction = cdrom::DataDirection::ToDrive;
    return d->drive.Execute(eject) ? kDeviceOk : kDeviceHardware;
}

std::uint32_t CdAudioReady(std::uint32_t id, bool& ready) {
    ready = false;
    std::shared_ptr<Device> d = Find(id);
    if (!d) return kDeviceInvalidId;
    std::lock_guard<std::mutex> lock(d->mutex);
    // While it plays the disc is there; the table is not read again under the reader.
    ready = d->mode != Mode::Idle ? d->toc.readOk : ReadToc(*d);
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
    if (d->mode == Mode::Idle) ReadToc(*d);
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
    if (!d->thread.joinable()) d->thread = std::thread(PlayThread, d.get());
    Command(*d, lock);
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
    if (d->mode == Mode::Idle && !ReadToc(*d)) return false;
    if (!d->toc.readOk) return false;
    toc = d->toc;
    return true;
}

}  // namespace velmora::player
