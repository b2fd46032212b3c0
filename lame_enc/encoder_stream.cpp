#include "lame_enc/encoder_stream.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "lame_enc/lame_enc.h"

namespace velmora::lame_enc {
namespace {

void Quiet(const char*, va_list) {}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

bool ReadAt(std::FILE* f, long offset, std::uint8_t* buf, std::size_t n) {
    return std::fseek(f, offset, SEEK_SET) == 0 && std::fread(buf, 1, n, f) == n;
}

// Offset of the audio after an ID3v2 tag at the start of the file (0 without one), or -1
// when the tag header is malformed.
long AudioStart(std::FILE* f) {
    std::uint8_t h[10];
    if (!ReadAt(f, 0, h, sizeof h) || h[0] != 'I' || h[1] != 'D' || h[2] != '3') return 0;
    if (h[3] == 0xFF || h[4] == 0xFF) return -1;
    long size = 0;
    for (int i = 6; i < 10; ++i) {
        if (h[i] & 0x80) return -1;  // sizes are sync-safe: 7 bits per byte
        size = (size << 7) | h[i];
    }
    const bool footer = (h[5] & 0x10) != 0;
    return 10 + size + (footer ? 10 : 0);
}

bool IsFrameHeader(const std::uint8_t* h) { return h[0] == 0xFF && (h[1] & 0xE0) == 0xE0; }

}  // namespace

std::unique_ptr<EncoderStream> EncoderStream::Open(const EncoderSettings& settings) {
    // The engine fills shared lookup tables on its first set-up; two streams opened on two
    // threads at once must not do that together.
    static std::mutex setupMutex;
    std::lock_guard lock(setupMutex);
    lame_global_flags* gfp = lame_init();
    if (gfp == nullptr) return nullptr;
    std::unique_ptr<EncoderStream> stream(new EncoderStream(gfp, settings.writeVbrTag));
    lame_set_msgf(gfp, Quiet);
    lame_set_debugf(gfp, Quiet);
    if (!ApplyEncoderSettings(gfp, settings)) return nullptr;
    return stream;
}

std::uint32_t EncoderStream::Encode(std::uint32_t samples, const std::int16_t* pcm,
                                    std::uint8_t* out, std::uint32_t* produced) {
    if (out == nullptr || produced == nullptr || (pcm == nullptr && samples != 0))
        return BE_ERR_INVALID_FORMAT_PARAMETERS;
    *produced = 0;
    if (finished_) return BE_ERR_WRONG_STATE;
    if (samples > kSamplesPerChunk) return BE_ERR_BUFFER_TOO_SMALL;
    // The input is interleaved stereo: a trailing odd value is half a sample pair and is
    // dropped rather than read past.
    const int frames = static_cast<int>(samples / 2);
    // The engine only reads the samples; its interface lacks the const.
    short* input = const_cast<short*>(reinterpret_cast<const short*>(pcm));
    const int n = lame_encode_buffer_interleaved(gfp_.get(), input, frames, out,
                                                 static_cast<int>(kOutputBufferSize));
    if (n < 0) return BE_ERR_ENCODER_FAILED;
    *produced = static_cast<std::uint32_t>(n);
    return BE_ERR_SUCCESSFUL;
}

std::uint32_t EncoderStream::Finish(std::uint8_t* out, std::uint32_t* produced) {
    if (out == nullptr || produced == nullptr) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    *produced = 0;
    if (finished_) return BE_ERR_SUCCESSFUL;  // the stream has already ended: nothing more
    const int n = lame_encode_flush(gfp_.get(), out, static_cast<int>(kOutputBufferSize));
    if (n < 0) return BE_ERR_ENCODER_FAILED;
    finished_ = true;
    *produced = static_cast<std::uint32_t>(n);
    return BE_ERR_SUCCESSFUL;
}

std::uint32_t EncoderStream::WriteVbrHeader(const char* path) {
    if (path == nullptr) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    if (!finished_ || !wantsVbrHeader_) return BE_ERR_WRONG_STATE;
    std::vector<std::uint8_t> frame(8192);
    const std::size_t n = lame_get_lametag_frame(gfp_.get(), frame.data(), frame.size());
    if (n == 0 || n > frame.size()) return BE_ERR_ENCODER_FAILED;
    return WriteFrameAtAudioStart(path, frame.data(), n);
}

std::uint32_t WriteFrameAtAudioStart(const char* path, const std::uint8_t* frame, std::size_t size) {
    if (size < 4 || !IsFrameHeader(frame)) return BE_ERR_ENCODER_FAILED;
    File f(std::fopen(path, "r+b"));
    if (!f) return BE_ERR_FILE;
    const long start = AudioStart(f.get());
    if (start < 0) return BE_ERR_FILE;
    // The reserved frame must be there: a frame header of the same MPEG version, layer and
    // sample rate, and the file long enough to hold the whole replacement.
    std::uint8_t h[4];
    if (!ReadAt(f.get(), start, h, sizeof h) || !IsFrameHeader(h) || h[1] != frame[1] ||
        (h[2] & 0x0C) != (frame[2] & 0x0C))
        return BE_ERR_FILE;
    if (std::fseek(f.get(), 0, SEEK_END) != 0 || std::ftell(f.get()) < start + static_cast<long>(size))
        return BE_ERR_FILE;
    if (std::fseek(f.get(), start, SEEK_SET) != 0 || std::fwrite(frame, 1, size, f.get()) != size)
        return BE_ERR_FILE;
    if (std::fclose(f.release()) != 0) return BE_ERR_FILE;
    return BE_ERR_SUCCESSFUL;
}

std::uint32_t StreamTable::Add(std::shared_ptr<EncoderStream> stream) {
    std::lock_guard lock(mutex_);
    if (streams_.size() >= kMaxStreams) return 0;
    // Handles are not reused soon after a close, so a stale handle rarely meets a new stream.
    while (nextHandle_ == 0 || streams_.count(nextHandle_) != 0) ++nextHandle_;
    const std::uint32_t handle = nextHandle_++;
    streams_.emplace(handle, std::move(stream));
    return handle;
}

std::shared_ptr<EncoderStream> StreamTable::Find(std::uint32_t handle) {
    std::lock_guard lock(mutex_);
    const auto it = streams_.find(handle);
    return it == streams_.end() ? nullptr : it->second;
}

bool StreamTable::Remove(std::uint32_t handle) {
    std::shared_ptr<EncoderStream> doomed;  // released after the lock is dropped
    std::lock_guard lock(mutex_);
    const auto it = streams_.find(handle);
    if (it == streams_.end()) return false;
    doomed = std::move(it->second);
    streams_.erase(it);
    if (lastFinished_ == handle) lastFinished_ = 0;
    return true;
}

void StreamTable::NoteFinished(std::uint32_t handle) {
    std::lock_guard lock(mutex_);
    lastFinished_ = handle;
}

std::shared_ptr<EncoderStream> StreamTable::LastFinished() {
    std::lock_guard lock(mutex_);
    const auto it = streams_.find(lastFinished_);
    return it == streams_.end() ? nullptr : it->second;
}

}  // namespace velmora::lame_enc
