// The exported C entry points: thin wrappers that look up the stream for a handle and turn
// every failure into a result code. Nothing else of this library is visible outside it.
#include <cstring>

#include <lame/lame.h>

#include "lame_enc/encoder_config.h"
#include "lame_enc/encoder_stream.h"
#include "lame_enc/lame_enc.h"

// C linkage keeps the names unmangled, and default visibility exports only what carries this
// macro.
#define LAME_ENC_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using velmora::lame_enc::EncoderSettings;
using velmora::lame_enc::EncoderStream;
using velmora::lame_enc::StreamTable;

// The library's own version for beVersion, kept apart from the engine version it also reports.
constexpr std::uint8_t kLibraryMajor = 1;
constexpr std::uint8_t kLibraryMinor = 0;

StreamTable& Streams() {
    // A function-local static, built on first use with thread-safe initialisation.
    static StreamTable table;
    return table;
}

}  // namespace

LAME_ENC_EXPORT uint32_t beInitStream(const uint8_t* config, uint32_t* samplesPerChunk,
                                      uint32_t* outputBufferSize, uint32_t* streamHandle) {
    if (samplesPerChunk == nullptr || outputBufferSize == nullptr || streamHandle == nullptr)
        return BE_ERR_INVALID_FORMAT_PARAMETERS;
    *streamHandle = 0;
    // The record is fully validated before any engine context is created.
    EncoderSettings settings;
    const uint32_t parsed = velmora::lame_enc::ParseEncoderConfig(config, settings);
    if (parsed != BE_ERR_SUCCESSFUL) return parsed;
    std::shared_ptr<EncoderStream> stream = EncoderStream::Open(settings);
    // A refused set-up is reported with the same code as a bad record field.
    if (!stream) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    const uint32_t handle = Streams().Add(std::move(stream));
    // When the table is full, the new stream is destroyed here and the handle output stays 0.
    if (handle == 0) return BE_ERR_NO_MORE_HANDLES;
    *samplesPerChunk = EncoderStream::kSamplesPerChunk;
    *outputBufferSize = EncoderStream::kOutputBufferSize;
    *streamHandle = handle;
    return BE_ERR_SUCCESSFUL;
}

LAME_ENC_EXPORT uint32_t beEncodeChunk(uint32_t streamHandle, uint32_t samples, const int16_t* pcm,
                                       uint8_t* out, uint32_t* produced) {
    // Zeroed before the handle lookup, so a bad handle never leaves a stale count for the caller.
    if (produced != nullptr) *produced = 0;
    // The shared copy keeps the stream alive even if beCloseStream removes the handle during this
    // call.
    const std::shared_ptr<EncoderStream> stream = Streams().Find(streamHandle);
    if (!stream) return BE_ERR_INVALID_HANDLE;
    // The per-stream lock serialises calls on one handle, while different handles can encode in
    // parallel.
    std::lock_guard lock(stream->mutex());
    return stream->Encode(samples, pcm, out, produced);
}

LAME_ENC_EXPORT uint32_t beDeinitStream(uint32_t streamHandle, uint8_t* out, uint32_t* produced) {
    if (produced != nullptr) *produced = 0;
    const std::shared_ptr<EncoderStream> stream = Streams().Find(streamHandle);
    if (!stream) return BE_ERR_INVALID_HANDLE;
    std::lock_guard lock(stream->mutex());
    const uint32_t result = stream->Finish(out, produced);
    // A repeated deinit also succeeds, because Finish returns success once finished, and records
    // the handle again.
    if (result == BE_ERR_SUCCESSFUL) Streams().NoteFinished(streamHandle);
    return result;
}

LAME_ENC_EXPORT uint32_t beCloseStream(uint32_t streamHandle) {
    return Streams().Remove(streamHandle) ? BE_ERR_SUCCESSFUL : BE_ERR_INVALID_HANDLE;
}

LAME_ENC_EXPORT void beVersion(uint8_t* versionRecord) {
    if (versionRecord == nullptr) return;
    // The zero fill leaves unset fields at zero and supplies the homepage terminator.
    std::memset(versionRecord, 0, LAME_ENC_VERSION_SIZE);
    lame_version_t engine{};
    get_lame_version_numerical(&engine);
    versionRecord[LAME_ENC_VER_LIBRARY_MAJOR] = kLibraryMajor;
    versionRecord[LAME_ENC_VER_LIBRARY_MINOR] = kLibraryMinor;
    versionRecord[LAME_ENC_VER_ENGINE_MAJOR] = static_cast<uint8_t>(engine.major);
    versionRecord[LAME_ENC_VER_ENGINE_MINOR] = static_cast<uint8_t>(engine.minor);
    const char* url = get_lame_url();
    if (url != nullptr) {
        // At most one byte less than the field is copied, so its last byte stays zero.
        const std::size_t n = strnlen(url, LAME_ENC_VER_HOMEPAGE_SIZE - 1);
        std::memcpy(versionRecord + LAME_ENC_VER_HOMEPAGE, url, n);  // the zero follows from memset
    }
}

LAME_ENC_EXPORT uint32_t beWriteVBRHeader(const char* path) {
    // The path is not matched to any stream; if the last finished handle has been closed, Remove
    // cleared it and this returns wrong state.
    const std::shared_ptr<EncoderStream> stream = Streams().LastFinished();
    if (!stream) return BE_ERR_WRONG_STATE;
    std::lock_guard lock(stream->mutex());
    return stream->WriteVbrHeader(path);
}
