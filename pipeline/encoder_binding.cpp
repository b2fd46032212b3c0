/*
 * Binds the MP3 encoder library loaded at run time and runs the encode step of a job. One
 * process-wide Encoder record holds the module and its entry points; LoadEncoder and ChangeEncoder
 * fill or clear it, and the other functions check Loaded before calling through it. EncodeTrack
 * builds the configuration record from the settings, opens a Stream, and feeds the accepted WAV
 * data to the library in chunks of the size it reports. It keeps the library's order: encode,
 * deinit, file close, optional VBR header, then stream close.
 */
#include "pipeline/encoder_binding.h"

#include <memory>
#include <mutex>
#include <new>

#include "app/settings.h"
#include "lame_enc/include/lame_enc/lame_enc.h"
#include "platform/file_handle.h"
#include "pipeline/id3_tags.h"
#include "pipeline/job_messages.h"
#include "pipeline/log_store.h"
#include "pipeline/output_naming.h"
#include "pipeline/wav_file.h"
#include "platform/clock.h"
#include "platform/dynamic_library.h"
#include "platform/little_endian.h"
#include "platform/message_box.h"
#include "platform/text_trim.h"
#include "resources/string_table.h"

namespace velmora {
namespace {

using res::GetText;
using res::LoadString;
using res::Text;

constexpr const char* kLibraryFile = "liblame_enc.so";

// The process-wide binding: the module and its entry points are set together or not at all.
struct Encoder {
    platform::DynamicLibrary module;
    beInitStream_fn init = nullptr;
    beEncodeChunk_fn encode = nullptr;
    beDeinitStream_fn deinit = nullptr;
    beCloseStream_fn close = nullptr;
    beVersion_fn version = nullptr;
    beWriteVBRHeader_fn writeVbrHeader = nullptr;
    int loadedIndex = 0;

    // writeVbrHeader is not required: a library without it still counts as loaded, and EncodeTrack
    // then skips the VBR header.
    bool Loaded() const { return module.IsOpen() && init && encode && deinit && close && version; }
    // Every entry point is reset before the module closes, so no pointer into an unloaded library
    // survives.
    void Clear() {
        init = nullptr;
        encode = nullptr;
        deinit = nullptr;
        close = nullptr;
        version = nullptr;
        writeVbrHeader = nullptr;
        module.Close();
    }
};

Encoder& TheEncoder() {
    static Encoder encoder;
    return encoder;
}

template <typename Fn>
Fn Resolve(const platform::DynamicLibrary& module, const char* name) {
    return reinterpret_cast<Fn>(module.Symbol(name));
}

void Log(const std::string& line) { AppendLogLine(line); }

// One encoder stream, closed exactly once on every path.
class Stream {
public:
    explicit Stream(const Encoder& e) : encoder_(e) {}
    ~Stream() { Close(); }
    // open_ records success, so only a handle the library handed out is ever passed to
    // beCloseStream.
    bool Open(const std::uint8_t* config, std::uint32_t& samples, std::uint32_t& outSize) {
        open_ = encoder_.init(config, &samples, &outSize, &handle_) == BE_ERR_SUCCESSFUL;
        return open_;
    }
    std::uint32_t handle() const { return handle_; }
    // Clearing open_ makes later calls and the destructor do nothing, so an explicit Close and the
    // destructor end the stream once between them.
    void Close() {
        if (open_) encoder_.close(handle_);
        open_ = false;
    }

private:
    const Encoder& encoder_;
    std::uint32_t handle_ = 0;
    bool open_ = false;
};

std::string StripTrailingBlanksAndSlashes(std::string folder) {
    // E.g. "/music// " becomes "/music"; a lone "/" becomes empty, and the caller's added "/"
    // restores it.
    platform::TrimTrailing(folder, [](char c) { return c == ' ' || c == '\t' || platform::IsSlash(c); });
    return folder;
}

// A read or write of the encode step failed: the system's description goes into the
// "File operation error" text, which is logged.
bool FileError(const File& file) {
    // The system's text is cut to 255 characters. Returning false lets callers write "return
    // FileError(...)".
    const std::string cause = detail::FormatText(LoadString(res::kFileErrorCause), file.ErrorText().substr(0, 255).c_str());
    Log(StampedLine(LoadString(res::kErrorLine), cause));
    return false;
}

}  // namespace

// The library is always unloaded first, and only index 0 names one. If any required entry point is
// missing, the record is cleared again, so it is either complete or empty.
bool LoadEncoder(int index) {
    Encoder& e = TheEncoder();
    e.Clear();
    if (index != 0 || !e.module.Open(kLibraryFile)) return false;
    e.init = Resolve<beInitStream_fn>(e.module, "beInitStream");
    e.encode = Resolve<beEncodeChunk_fn>(e.module, "beEncodeChunk");
    e.deinit = Resolve<beDeinitStream_fn>(e.module, "beDeinitStream");
    e.close = Resolve<beCloseStream_fn>(e.module, "beCloseStream");
    e.version = Resolve<beVersion_fn>(e.module, "beVersion");
    e.writeVbrHeader = Resolve<beWriteVBRHeader_fn>(e.module, "beWriteVBRHeader");
    if (e.Loaded()) return true;
    e.Clear();
    return false;
}

bool EncoderLoaded() { return TheEncoder().Loaded(); }

// Passing the current index does nothing. Otherwise the current module is unloaded before the new
// one is tried. If that fails, the old index is reloaded, with one message for the failed switch
// and another if the old engine cannot be loaded either.
void ChangeEncoder(int newIndex) {
    Encoder& e = TheEncoder();
    if (newIndex == e.loadedIndex) return;
    const int oldIndex = e.loadedIndex;
    e.loadedIndex = newIndex;
    e.Clear();
    if (LoadEncoder(newIndex)) return;
    platform::ShowMessage(LoadString(res::kEncoderLoadFailedUseOld));
    if (!LoadEncoder(oldIndex)) platform::ShowMessage(LoadString(res::kOldEncoderLoadFailed));
}

bool QueryEncoderVersion(EncoderVersionInfo& info) {
    const Encoder& e = TheEncoder();
    if (!e.Loaded()) return false;
    // The record is zero-filled, so a library that writes fewer bytes still leaves the home-page
    // text terminated.
    std::uint8_t record[LAME_ENC_VERSION_SIZE] = {};
    e.version(record);
    info.major = record[LAME_ENC_VER_ENGINE_MAJOR];
    info.minor = record[LAME_ENC_VER_ENGINE_MINOR];
    const char* text = reinterpret_cast<const char*>(record + LAME_ENC_VER_HOMEPAGE);
    // The scan stops after at most 128 characters, so text without a terminator cannot run past
    // its field.
    std::size_t length = 0;
    while (length < LAME_ENC_VER_HOMEPAGE_SIZE - 1 && text[length]) ++length;
    info.homePage.assign(text, length);
    return true;
}

std::string EncoderDisplayName() {
    const std::string library = res::GetText(res::Text::EncoderLameEnc);
    EncoderVersionInfo version;
    if (!QueryEncoderVersion(version)) return library;
    return library + " (LAME " + std::to_string(version.major) + "." + std::to_string(version.minor) + ")";
}

std::array<std::uint8_t, 331> BuildEncoderConfig() {
    const AppSettings& s = Settings();
    // The record is value-initialised, so every field not written below (psy model, emphasis, CRC,
    // reserved bytes) stays zero.
    std::array<std::uint8_t, 331> r{};
    auto u32 = [&](int offset, std::uint32_t v) { platform::PutLE32(r.data() + offset, v); };
    // Indexes outside 0..13 fall back to index 8, which is 128 kbit/s.
    auto rate = [](int index) { return kBitRates[static_cast<std::size_t>(index >= 0 && index < 14 ? index : 8)]; };
    u32(LAME_ENC_CFG_KIND, LAME_ENC_CONFIG_KIND_EXTENDED);
    u32(LAME_ENC_CFG_VERSION, LAME_ENC_CONFIG_VERSION);
    u32(LAME_ENC_CFG_SIZE, LAME_ENC_CONFIG_SIZE);
    // The input is always described as 44100 Hz; a resample rate of 0 leaves the output rate to
    // the encoder.
    u32(LAME_ENC_CFG_SAMPLE_RATE, 44100);
    u32(LAME_ENC_CFG_RESAMPLE_RATE, 0);
    u32(LAME_ENC_CFG_CHANNEL_MODE, s.StereoMode == 1 ? LAME_ENC_MODE_JOINT_STEREO : LAME_ENC_MODE_STEREO);
    u32(LAME_ENC_CFG_BITRATE, rate(s.BitRate));
    u32(LAME_ENC_CFG_MAX_BITRATE, rate(s.MaxBitRate));
    u32(LAME_ENC_CFG_PRESET, static_cast<std::uint32_t>(s.MPEGQuality));
    u32(LAME_ENC_CFG_MPEG_VERSION, 1);
    u32(LAME_ENC_CFG_PRIVATE, s.Private ? 1 : 0);
    u32(LAME_ENC_CFG_COPYRIGHT, s.Copyright ? 1 : 0);
    u32(LAME_ENC_CFG_ORIGINAL, s.Original ? 1 : 0);
    // The header frame is reserved only with VBR on, the same condition EncodeTrack checks before
    // calling beWriteVBRHeader.
    u32(LAME_ENC_CFG_WRITE_VBR_HEADER, (s.EnableVBR && s.WriteVBRHeader) ? 1 : 0);
    u32(LAME_ENC_CFG_ENABLE_VBR, s.EnableVBR ? 1 : 0);
    u32(LAME_ENC_CFG_VBR_QUALITY, static_cast<std::uint32_t>(s.VBRQuality));
    return r;
}

std::string EncodeOnlyOutputPath(const std::string& source, const std::string& folder) {
    // E.g. source "/cd/Song.one.wav" with folder "/out/" gives "/out/Song.one.MP3"; a name without
    // a dot is kept whole.
    std::string name = source.substr(source.rfind('/') == std::string::npos ? 0 : source.rfind('/') + 1);
    if (const auto dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);
    return StripTrailingBlanksAndSlashes(folder) + "/" + name + ".MP3";
}

bool EncodeTrack(RipJob& job) {
    const AppSettings& settings = Settings();
    if (settings.MP3Encoder != 0) return false;
    RipTrack* track = job.CurrentTrack();
    if (!track) return false;
    const Encoder& encoder = TheEncoder();
    if (!encoder.Loaded()) {
        // Without an encoder nothing can be produced: say so instead of calling nothing.
        Log(StampedLine(GetText(Text::LogNoEncoderLoaded)));
        return false;
    }

    const auto config = BuildEncoderConfig();
    Log(StampedLine(LoadString(res::kEncodingLine), track->Title));
    platform::PostMessage(job.dialog, msg::kEncodingStarted, 0, TextParam(track->Title));

    Stream stream(encoder);
    std::uint32_t samplesPerChunk = 0, outputSize = 0;
    if (!stream.Open(config.data(), samplesPerChunk, outputSize)) {
        Log(StampedLine(LoadString(res::kEncoderInitFailedLine)));
        return false;
    }
    // Samples are 16-bit, so a chunk of N sample values is 2N bytes of WAV data.
    const std::size_t chunkBytes = std::size_t{samplesPerChunk} * 2;
    // The extra sample and the 1-byte minimum keep both allocations non-empty even when the
    // library reports zero sizes.
    std::unique_ptr<std::int16_t[]> samples(new (std::nothrow) std::int16_t[samplesPerChunk + 1]);
    std::unique_ptr<std::uint8_t[]> output(new (std::nothrow) std::uint8_t[outputSize ? outputSize : 1]);
    if (!samples || !output) {
        Log(StampedLine(LoadString(res::kOutOfMemoryLine)));
        return false;
    }

    // The input first: an output is created only for a WAV file that can be read. A rip in
    // temporary mode reads the nameless file extraction left open in the job; any other
    // input is opened only when it is a regular file, without waiting, so a FIFO or device
    // swapped in for it is refused instead of hanging the worker.
    const bool temporary = !job.encodeOnly && !job.keepWav;
    const std::string wavPath = job.encodeOnly ? track->Title
                                : temporary    ? job.tempWav.Path()
                                               : BuildOutputPath(*track, ".WAV", CurrentOutputFolder());
    File named;
    File& wav = temporary ? job.tempWav : named;
    if (temporary ? !wav.IsOpen() : !named.OpenRegularForReading(wavPath)) {
        Log(StampedLine(LoadString(res::kCantOpenFileLine), wavPath));
        return false;
    }
    const WavAcceptance accepted = ReadAcceptedWavHeader(wav, wavPath);
    if (!accepted.ok()) {
        Log(accepted.logLine);
        return false;
    }
    const auto fileSize = wav.Size();
    if (!fileSize) return FileError(wav);
    // The audio bytes are everything after the fixed-size header.
    const std::uint64_t audioLength = *fileSize - WavHeader::kSize;

    const std::string drive = CurrentOutputFolder();
    // When the free space is unknown, encoding goes ahead. Otherwise more than a quarter of the
    // audio size must be free, e.g. 40 MB of audio needs over 10 MB free.
    if (const auto free = QueryFreeSpace(drive); free && *free <= audioLength / 4) {
        Log(StampedLine(LoadString(res::kNoFreeSpaceLine), drive));
        return false;
    }

    const std::string outputPath = job.encodeOnly ? EncodeOnlyOutputPath(track->Title, CurrentOutputFolder())
                                                  : BuildOutputPath(*track, ".MP3", CurrentOutputFolder());
    File mp3;
    if (!mp3.Open(outputPath, File::Mode::CreateWrite)) {
        Log(StampedLine(LoadString(res::kCantOpenFileLine), outputPath));
        return false;
    }
    // Keep is called only at the end of a run that was not cancelled; every earlier return leaves
    // the file unkept.
    RemovedUnlessKept created(outputPath);
    track->OutputPath = outputPath;
    track->OutputFolder = CurrentOutputFolder();

    // Chunk loop over whole chunks; the rest goes in one final, shorter call.
    const std::uint32_t loopStart = platform::TickCount();
    std::uint64_t done = 0, chunks = 0;
    std::uint32_t produced = 0;
    const std::int16_t* pcm = samples.get();
    while (audioLength - done >= chunkBytes) {
        if (job.CancelRequested()) {
            Log(StampedLine(LoadString(res::kUserCanceledLine)));
            job.cancelled = true;
            break;
        }
        if (wav.Read(samples.get(), chunkBytes) != chunkBytes) return FileError(wav);
        if (encoder.encode(stream.handle(), samplesPerChunk, pcm, output.get(), &produced) != BE_ERR_SUCCESSFUL) {
            Log(StampedLine(LoadString(res::kEncodeChunkFailedLine)));
            return false;
        }
        if (!mp3.Write(output.get(), produced)) return FileError(mp3);
        done += chunkBytes;
        // Every tenth chunk, progress is posted in thousandths as done / (audioLength / 1000).
        // E.g. 2,500,000 of 10,000,000 bytes gives 250. Files under 1000 bytes post none, which
        // avoids a division by zero.
        if (++chunks % 10 == 0 && audioLength >= 1000)
            platform::PostMessage(job.dialog, msg::kEncodeProgress, static_cast<platform::WParam>(done / (audioLength / 1000)),
                                  static_cast<platform::LParam>(platform::TickCount() - loopStart));
    }
    if (!job.cancelled) {
        // Fewer than chunkBytes bytes remain here, possibly zero; the library accepts 0 samples on
        // the last call.
        const std::size_t rest = static_cast<std::size_t>(audioLength - done);
        if (wav.Read(samples.get(), rest) != rest) return FileError(wav);
        // This passes rest / 2 samples, so an odd trailing byte is read but not encoded.
        if (encoder.encode(stream.handle(), static_cast<std::uint32_t>(rest / 2), pcm, output.get(), &produced) !=
            BE_ERR_SUCCESSFUL) {
            Log(StampedLine(LoadString(res::kEncodeChunkFailedLine)));
            return false;
        }
        if (!mp3.Write(output.get(), produced)) return FileError(mp3);
    }
    // This runs after a cancel too, so the stream is flushed and the file it wrote is ended.
    if (encoder.deinit(stream.handle(), output.get(), &produced) != BE_ERR_SUCCESSFUL) {
        Log(StampedLine(LoadString(res::kDeinitStreamFailedLine)));
        return false;
    }
    if (produced && !mp3.Write(output.get(), produced)) return FileError(mp3);
    // The file is closed before beWriteVBRHeader, which rewrites the reserved frame in the
    // finished file on disk.
    if (!mp3.Close()) return FileError(mp3);

    if (settings.EnableVBR && settings.WriteVBRHeader && encoder.writeVbrHeader)
        encoder.writeVbrHeader(outputPath.c_str());
    WriteTags(outputPath, track->Info);
    named.Close();
    platform::PostMessage(job.dialog, msg::kEncodeProgress, 1000,
                          static_cast<platform::LParam>(platform::TickCount() - loopStart));
    // Closing the temporary WAV file deletes it.
    if (temporary) job.tempWav.Close();
    if (!job.cancelled) created.Keep();
    // This must come after beWriteVBRHeader, which works on the stream most recently ended and not
    // yet closed.
    stream.Close();
    // StartTime changes from a start tick into the ticks elapsed since that tick.
    track->StartTime = platform::TickCount() - track->StartTime;
    if (!job.cancelled) Log(StampedLine(LoadString(res::kEncodingOkLine), track->Title));
    return true;
}

}  // namespace velmora
