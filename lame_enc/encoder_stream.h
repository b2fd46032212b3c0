#pragma once
// One open encoder stream (a libmp3lame context with its chunk sizes) and the table that
// maps the 32-bit handles of the C interface to live streams.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include <lame/lame.h>

#include "lame_enc/encoder_config.h"

namespace velmora::lame_enc {

class EncoderStream {
public:
    // Samples per chunk, both channels counted: four engine frames of 1152 stereo samples,
    // so each call does whole frames of work.
    static constexpr std::uint32_t kSamplesPerChunk = 1152 * 2 * 4;
    // The engine's documented worst case for one call: 1.25 x samples + 7200 bytes.
    static constexpr std::uint32_t kOutputBufferSize = kSamplesPerChunk * 5 / 4 + 7200;

    // Null when the engine refuses the settings.
    static std::unique_ptr<EncoderStream> Open(const EncoderSettings& settings);

    // Each returns a BE_ERR_* code. The caller holds mutex() around them.
    std::uint32_t Encode(std::uint32_t samples, const std::int16_t* pcm, std::uint8_t* out,
                         std::uint32_t* produced);
    std::uint32_t Finish(std::uint8_t* out, std::uint32_t* produced);
    std::uint32_t WriteVbrHeader(const char* path);

    std::mutex& mutex() { return mutex_; }

private:
    struct LameCloser {
        void operator()(lame_global_flags* gfp) const { lame_close(gfp); }
    };
    explicit EncoderStream(lame_global_flags* gfp, bool wantsVbrHeader)
        : gfp_(gfp), wantsVbrHeader_(wantsVbrHeader) {}

    std::mutex mutex_;
    std::unique_ptr<lame_global_flags, LameCloser> gfp_;
    bool wantsVbrHeader_;
    bool finished_ = false;
};

class StreamTable {
public:
    static constexpr std::size_t kMaxStreams = 256;

    // Returns the new handle (never 0), or 0 when the table is full.
    std::uint32_t Add(std::shared_ptr<EncoderStream> stream);
    std::shared_ptr<EncoderStream> Find(std::uint32_t handle);
    // Drops the handle; the stream itself goes once no call holds it any more.
    bool Remove(std::uint32_t handle);
    // The VBR header is written by path alone, so the table remembers which stream ended last.
    void NoteFinished(std::uint32_t handle);
    std::shared_ptr<EncoderStream> LastFinished();

private:
    std::mutex mutex_;
    std::map<std::uint32_t, std::shared_ptr<EncoderStream>> streams_;
    std::uint32_t nextHandle_ = 1;
    std::uint32_t lastFinished_ = 0;
};

// Writes `frame` over the first MPEG frame of the file at `path` (after a leading ID3v2 tag,
// if any), where the engine reserved room for it. Refuses, leaving the file as it is, when
// no frame of the same kind and at least that length is found there.
std::uint32_t WriteFrameAtAudioStart(const char* path, const std::uint8_t* frame, std::size_t size);

}  // namespace velmora::lame_enc
