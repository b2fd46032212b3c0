#include "platform/pcm_output.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace velmora::platform {
namespace {

using Clock = std::chrono::steady_clock;

class AlsaPcm : public PcmOutput {
public:
    explicit AlsaPcm(snd_pcm_t* pcm) : pcm_(pcm) {}
    ~AlsaPcm() override {
        snd_pcm_drop(pcm_);
        snd_pcm_close(pcm_);
    }

    long WaitForRoom(int timeoutMs) override {
        snd_pcm_sframes_t avail = snd_pcm_avail_update(pcm_);
        if (avail < 0) {
            if (!Recover(static_cast<int>(avail))) return -1;
            avail = snd_pcm_avail_update(pcm_);
        }
        if (avail > 0 && static_cast<snd_pcm_uframes_t>(avail) >= period_) return avail;
        // Not started yet (nothing written) means all the room there is; a running
        // stream is waited on until a period's worth is free.
        if (snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED) return std::max<long>(avail, 0);
        const int r = snd_pcm_wait(pcm_, timeoutMs);
        if (r < 0 && !Recover(r)) return -1;
        avail = snd_pcm_avail_update(pcm_);
        if (avail < 0) return Recover(static_cast<int>(avail)) ? 0 : -1;
        return avail;
    }

    bool Write(const std::uint8_t* data, long frames) override {
        while (frames > 0) {
            snd_pcm_sframes_t n = snd_pcm_writei(pcm_, data, static_cast<snd_pcm_uframes_t>(frames));
            if (n == -EAGAIN) continue;
            if (n < 0) {
                if (!Recover(static_cast<int>(n))) return false;
                continue;
            }
            data += n * kPcmFrameBytes;
            frames -= n;
        }
        return true;
    }

    long Delay() override {
        snd_pcm_sframes_t delay = 0;
        if (snd_pcm_state(pcm_) != SND_PCM_STATE_RUNNING) {
            // A stream that underran or was never started plays nothing more of its queue
            // until the next write starts it; what avail reports missing is still queued.
            const snd_pcm_sframes_t avail = snd_pcm_avail(pcm_);
            return avail < 0 ? 0 : std::max<long>(0, static_cast<long>(buffer_) - avail);
        }
        if (snd_pcm_delay(pcm_, &delay) < 0) return 0;
        return std::max<long>(0, delay);
    }

    void Flush() override {
        if (snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED) snd_pcm_start(pcm_);
    }

    void Drop() override {
        snd_pcm_drop(pcm_);
        snd_pcm_prepare(pcm_);
    }

    bool Silent() const override { return false; }

    bool Configure(unsigned bufferMs) {
        if (snd_pcm_set_params(pcm_, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 2, kPcmRate, 1,
                               bufferMs * 1000u) < 0)
            return false;
        if (snd_pcm_get_params(pcm_, &buffer_, &period_) < 0) return false;
        // Start playing once a tenth of a second is queued, not when the whole buffer is
        // full: the buffer is there to keep the reader ahead, not to delay the start.
        snd_pcm_sw_params_t* sw = nullptr;
        snd_pcm_sw_params_alloca(&sw);
        if (snd_pcm_sw_params_current(pcm_, sw) < 0) return false;
        snd_pcm_sw_params_set_start_threshold(pcm_, sw, std::min<snd_pcm_uframes_t>(period_, kPcmRate / 10));
        snd_pcm_sw_params_set_avail_min(pcm_, sw, period_);
        return snd_pcm_sw_params(pcm_, sw) >= 0;
    }

private:
    bool Recover(int error) {
        // An underrun or a suspend: prepare again and go on silently.
        return snd_pcm_recover(pcm_, error, 1) >= 0;
    }

    snd_pcm_t* pcm_;
    snd_pcm_uframes_t buffer_ = 0;
    snd_pcm_uframes_t period_ = 1;
};

// Consumes frames at 44.1 kHz from the moment the first frame of a run is written: a
// buffer of the same size as the ALSA device's fills and drains by the clock.
class SilentSink : public PcmOutput {
public:
    explicit SilentSink(unsigned bufferMs) : capacity_(static_cast<long>(kPcmRate) * bufferMs / 1000) {}

    long WaitForRoom(int timeoutMs) override {
        long room = capacity_ - Delay();
        if (room > 0 || !running_) return std::max(room, 0L);
        // Room appears as the clock plays queued frames: wait until a tenth of the buffer
        // is free, or the time-out.
        const long want = std::max(1L, capacity_ / 10);
        const auto needed = std::chrono::microseconds((want - room) * 1000000LL / kPcmRate);
        std::this_thread::sleep_for(std::min<Clock::duration>(needed, std::chrono::milliseconds(timeoutMs)));
        return std::max(capacity_ - Delay(), 0L);
    }

    bool Write(const std::uint8_t*, long frames) override {
        if (!running_) {
            running_ = true;
            start_ = Clock::now();
            written_ = 0;
        }
        written_ += frames;
        return true;
    }

    long Delay() override {
        if (!running_) return 0;
        const long long played = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start_).count() *
                                 kPcmRate / 1000000;
        if (played >= written_) {
            // Ran dry: the next write starts a new run, as a stream that underran does.
            running_ = false;
            return 0;
        }
        return static_cast<long>(written_ - played);
    }

    void Flush() override {}
    void Drop() override { running_ = false; }
    bool Silent() const override { return true; }

private:
    const long capacity_;
    bool running_ = false;
    Clock::time_point start_{};
    long long written_ = 0;
};

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void QuietAlsaErrors() {
    // A machine without a sound card is normal here (the silent sink takes over); ALSA's
    // complaints about it on standard error only alarm the user.
    static const bool once = [] { return snd_lib_error_set_handler(&IgnoreAlsaError) == 0; }();
    (void)once;
}

std::unique_ptr<PcmOutput> OpenSilentSink(unsigned bufferMs) { return std::make_unique<SilentSink>(bufferMs); }

std::unique_ptr<PcmOutput> OpenPcmOutput(unsigned bufferMs) {
    QuietAlsaErrors();
    snd_pcm_t* pcm = nullptr;
    // Non-blocking open: a device held by another program must not hang the player.
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) >= 0) {
        snd_pcm_nonblock(pcm, 0);
        auto alsa = std::make_unique<AlsaPcm>(pcm);
        if (alsa->Configure(bufferMs)) return alsa;
    }
    return OpenSilentSink(bufferMs);
}

}  // namespace velmora::platform
