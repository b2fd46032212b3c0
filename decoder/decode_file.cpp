#include "decoder/decode_file.h"

#include <id3.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>

#include "app/settings.h"
#include "decoder/mpeg_decoder.h"
#include "decoder/stream_walker.h"
#include "pipeline/job_messages.h"
#include "pipeline/log_store.h"
#include "pipeline/normalize.h"
#include "pipeline/wav_file.h"
#include "platform/clock.h"
#include "resources/string_table.h"

namespace velmora {
namespace {

using res::GetText;
using res::Text;

constexpr std::size_t kInputBytes = 60000;
constexpr std::size_t kRefillBelow = 2500;
constexpr std::size_t kOutputBytes = 60000;
constexpr std::size_t kWriteAbove = 55000;
constexpr std::size_t kWindow = 1441;
constexpr std::size_t kWindowStep = 1440;
constexpr std::size_t kExamined = 1400;

void Log(Text text) { AppendLogLine(StampedLine(GetText(text))); }
void Log(Text text, const std::string& path) { AppendLogLine(StampedLine(GetText(text), path)); }

// The size of an ID3 version 2 tag at the start of the open file, as the tag library reads
// it. The library opens files by path; it is given the path of this very descriptor, so it
// reads the regular file already checked, not whatever the name may lead to by now.
std::uint64_t Id3v2TagSize(const File& file) {
    ID3Tag* tag = ID3Tag_New();
    if (!tag) return 0;
    const std::size_t size = ID3Tag_LinkWithFlags(tag, file.DescriptorPath().c_str(), ID3TT_ID3V2);
    ID3Tag_Delete(tag);
    return size;
}

bool IsCandidate(const std::uint8_t* p) { return p[0] == 0xFF && ((p[1] >> 4) == 0xF || (p[1] >> 4) == 0xE); }

// Whether the frame at `at` is an information frame: "Xing", or "Info" as encoders write it
// for constant bit rates, where the side information ends. Decoding one would put a frame
// of silence in front of the audio.
bool IsInfoFrameAt(File& file, std::uint64_t at, const std::uint8_t* head) {
    const bool mpeg1 = (head[1] & 0x08) != 0;
    const bool mono = (head[3] >> 6) == 3;
    const std::uint64_t offset = mpeg1 ? (mono ? 21 : 36) : (mono ? 13 : 21);
    std::uint8_t tag[4];
    return file.ReadAt(at + offset, tag, 4) == 4 && decoder::IsInfoTag(tag);
}

// Length of an information frame to skip. MPEG-1 layer III frames follow their bit rate; for any
// other frame the decoder's own header reading gives the length, and a header it cannot
// read is passed by its four bytes, so the search always moves on.
std::uint64_t InfoFrameLength(const std::uint8_t* head) {
    static constexpr int kLayer3Kbps[15] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static constexpr int kMpeg1Rates[3] = {44100, 48000, 32000};
    const bool mpeg1 = (head[1] & 0x18) == 0x18, layer3 = (head[1] & 0x06) == 0x02;
    const int bitrateIndex = head[2] >> 4, rateIndex = (head[2] >> 2) & 3, padding = (head[2] >> 1) & 1;
    if (mpeg1 && layer3 && rateIndex < 3 && bitrateIndex < 15) {
        if (bitrateIndex == 0) return 4;
        return static_cast<std::uint64_t>(padding + kLayer3Kbps[bitrateIndex] * 1440 / (kMpeg1Rates[rateIndex] / 100));
    }
    decoder::MpegHeader header;
    if (decoder::UnpackHeader(head, header) && header.bitrate_index != 0 && header.bitrate_index != 15 &&
        header.sampling_frequency != 3)
        return static_cast<std::uint64_t>(decoder::FrameBytesFromBitRate(header) +
                                          header.padding_bit * decoder::PaddingSlotBytes(header));
    return 4;
}

// Near the end of the file fewer bytes than the first frame's size remain. In a stream of
// varying frame sizes the last frames can still be whole: they are decoded while the next
// frame's own length fits in what is buffered, so the end of the audio is not lost.
bool LastFrameFits(const std::uint8_t* bytes, std::size_t count) {
    decoder::MpegHeader header;
    int bitRate = 0;
    const int length = decoder::ReadFrameHeader(bytes, count, header, bitRate);
    return length > 0 &&
           static_cast<std::size_t>(length + header.padding_bit * decoder::PaddingSlotBytes(header)) <= count;
}

}  // namespace

std::optional<std::uint64_t> FindFirstFrame(File& file, std::uint64_t tagSize) {
    std::array<std::uint8_t, kWindow> window;
    std::uint64_t pos = tagSize;
    for (;;) {
        if (file.ReadAt(pos, window.data(), kWindow) < kWindow) return std::nullopt;
        std::uint64_t next = pos + kWindowStep;
        for (std::size_t off = 0; off < kExamined; ++off) {
            if (!IsCandidate(window.data() + off)) continue;
            const std::uint64_t at = pos + off;
            std::uint8_t head[4];
            if (file.ReadAt(at, head, 4) < 4) return std::nullopt;
            if (!IsInfoFrameAt(file, at, head)) return at;
            // Scanning goes on right after the skipped frame.
            next = at + std::max<std::uint64_t>(InfoFrameLength(head), 1);
            break;
        }
        pos = next;
    }
}

bool DecodeFile(const std::string& input, const std::string& output, RipJob& job) {
    const AppSettings& settings = Settings();
    Log(Text::LogDecodeFile, input);
    platform::SendMessage(job.dialog, msg::kDecodingStarted, 0, TextParam(input));

    // Only a regular file is opened, and the open never waits: a FIFO or device in place
    // of the MPEG file is refused instead of hanging the worker.
    File in;
    if (!in.OpenRegularForReading(input)) {
        Log(Text::LogCantOpenInputFiles, input);
        return false;
    }
    const std::uint64_t tagSize = Id3v2TagSize(in);
    const std::uint64_t fileSize = in.Size().value_or(0);
    const std::optional<std::uint64_t> first = FindFirstFrame(in, tagSize);

    std::unique_ptr<std::uint8_t[]> inBuf(new (std::nothrow) std::uint8_t[kInputBytes]);
    if (!inBuf) {
        Log(Text::LogCantAllocateDecodeBuffer);
        return false;
    }
    // The input buffer holds bytes [head, tail) of the stream; `offset` is the file position
    // of the next read. A stream whose first frame was not found reads as empty.
    std::uint64_t offset = first.value_or(fileSize);
    std::size_t head = 0, tail = 0;
    bool readFailed = false;
    auto refill = [&]() {
        if (readFailed || tail - head >= kRefillBelow) return true;
        std::memmove(inBuf.get(), inBuf.get() + head, tail - head);
        tail -= head;
        head = 0;
        const std::size_t got = in.ReadAt(offset, inBuf.get() + tail, kInputBytes - tail);
        if (got < kInputBytes - tail && in.LastError() != 0) {
            readFailed = true;
            return false;
        }
        offset += got;
        tail += got;
        return true;
    };
    if (!refill()) {
        Log(Text::LogFileReadErrorDecoding);
        return false;
    }

    decoder::MpegHeader header;
    int bitRate = 0;
    const int firstFrameBytes = decoder::ReadFrameHeader(inBuf.get(), tail, header, bitRate);
    if (firstFrameBytes <= 0) {
        Log(Text::LogBadOrUnsupportedMpegFile);
        return false;
    }
    const std::size_t minimumBytes = static_cast<std::size_t>(firstFrameBytes);

    File out;
    if (!out.Open(output, File::Mode::CreateWrite)) {
        Log(Text::LogCantOpenOutputFile, output);
        return false;
    }
    std::unique_ptr<std::uint8_t[]> outBuf(new (std::nothrow) std::uint8_t[kOutputBytes]);
    if (!outBuf) {
        Log(Text::LogCantAllocatePcmBuffer);
        return false;
    }
    auto decoder = std::make_unique<decoder::MpegDecoder>();
    if (!decoder::InitDecoder(*decoder, header, firstFrameBytes)) {
        Log(Text::LogDecoderInitializationFail);
        return false;
    }
    const decoder::StreamFormat format = decoder::GetStreamFormat(*decoder);
    if (!WriteWavHeader(out, static_cast<std::uint32_t>(format.sample_rate),
                        static_cast<std::uint16_t>(format.channels), 16, 0)) {
        Log(Text::LogFileWriteError);
        return false;
    }

    const std::uint32_t start = platform::TickCount();
    std::size_t outLen = 0;
    std::uint64_t written = 0, consumedTotal = 0, frames = 0;
    std::int32_t minimum = 0, maximum = 0;
    bool writeFailed = false;
    auto flush = [&]() {
        if (settings.Normalize) ScanPeak(outBuf.get(), outLen, minimum, maximum);
        if (!out.Write(outBuf.get(), outLen)) {
            Log(Text::LogFileWriteError);
            return false;
        }
        written += outLen;
        outLen = 0;
        return true;
    };
    for (;;) {
        if (job.CancelRequested()) {
            Log(Text::LogUserCanceled);
            job.cancelled = true;
            return false;  // the WAV file stays with its empty-data header
        }
        if (!refill()) {
            Log(Text::LogFileReadErrorDecoding);
            break;
        }
        if (tail - head < minimumBytes && !LastFrameFits(inBuf.get() + head, tail - head)) break;
        auto* pcm = reinterpret_cast<std::int16_t*>(outBuf.get() + outLen);
        const decoder::DecodeResult r =
            decoder::DecodeFrame(*decoder, inBuf.get() + head, tail - head, pcm, (kOutputBytes - outLen) / 2);
        if (r.consumed == 0) {
            Log(Text::LogBadSyncInMpegFile);
            break;
        }
        head += r.consumed;
        consumedTotal += r.consumed;
        outLen += r.produced;
        ++frames;
        if (outLen > kWriteAbove && !flush()) {
            writeFailed = true;
            break;
        }
        if (frames % 30 == 0 && fileSize >= 1000)
            platform::PostMessage(job.dialog, msg::kEncodeProgress,
                                  static_cast<platform::WParam>(consumedTotal / (fileSize / 1000)),
                                  static_cast<platform::LParam>(platform::TickCount() - start));
    }

    // A read error or a bad frame ends decoding but keeps what was decoded. A write error
    // (a full disk) fails the step: the file lacks audio that was decoded. Either way its
    // header counts the audio that was written whole.
    if (!writeFailed && outLen && !flush()) writeFailed = true;
    const bool finished = FinishWavHeader(out, static_cast<std::uint32_t>(written)) && out.Close();
    in.Close();
    if (writeFailed) return false;
    if (!finished) {
        Log(Text::LogFileWriteError);
        return false;
    }
    platform::PostMessage(job.dialog, msg::kEncodeProgress, 1000,
                          static_cast<platform::LParam>(platform::TickCount() - start));

    // A normalization that could not finish fails the step (ScaleWav logged why), and a
    // cancel inside it ends the job as a cancel; neither claims the file is done.
    if (settings.Normalize) {
        const std::int32_t peak = std::max(maximum, -minimum);
        platform::SendMessage(job.dialog, msg::kItemStarted, 1, TextParam(output));
        if (!ScaleWav(job.dialog, output, NormalizationGain(settings.NormalizeRatio, peak), job)) return false;
    }
    Log(Text::LogDecodeMpegFileOk);
    return true;
}

}  // namespace velmora
