// Fuzzing entry point for the encoder's configuration record: the record is read byte for
// byte, and settings it accepts open an encoder stream that encodes the rest of the input
// as interleaved samples and is then finished.
//
// Input: the 331-byte record (zeros fill a shorter input), then 16-bit samples.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/common/harness.h"
#include "lame_enc/encoder_config.h"
#include "lame_enc/encoder_stream.h"
#include "lame_enc/lame_enc.h"
#include "platform/little_endian.h"

using velmora::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmora::lame_enc;
    std::uint8_t record[LAME_ENC_CONFIG_SIZE] = {};
    if (size > 0) std::memcpy(record, data, std::min<std::size_t>(size, sizeof record));
    EncoderSettings settings;
    const std::uint32_t result = ParseEncoderConfig(record, settings);
    Check(result == BE_ERR_SUCCESSFUL || result == BE_ERR_INVALID_FORMAT || result == BE_ERR_INVALID_FORMAT_PARAMETERS);
    if (result != BE_ERR_SUCCESSFUL) return 0;
    Check(velmora::platform::GetLE32(record + LAME_ENC_CFG_SIZE) == LAME_ENC_CONFIG_SIZE);
    Check(settings.vbrQuality >= 0 && settings.vbrQuality <= 9 && settings.quality >= 0 && settings.quality <= 9);
    Check(!settings.vbr || settings.vbrMinKbps <= settings.vbrMaxKbps);

    auto stream = EncoderStream::Open(settings);
    if (!stream) return 0;  // the engine may refuse a combination the record allows
    const std::size_t rest = size > sizeof record ? size - sizeof record : 0;
    const std::uint32_t samples = static_cast<std::uint32_t>(std::min<std::size_t>(rest / 2, EncoderStream::kSamplesPerChunk));
    static std::vector<std::int16_t> pcm(EncoderStream::kSamplesPerChunk);
    if (samples > 0) std::memcpy(pcm.data(), data + sizeof record, samples * 2u);
    static std::vector<std::uint8_t> out(EncoderStream::kOutputBufferSize);
    std::uint32_t produced = 0;
    Check(stream->Encode(samples, pcm.data(), out.data(), &produced) == BE_ERR_SUCCESSFUL);
    Check(produced <= out.size());
    Check(stream->Finish(out.data(), &produced) == BE_ERR_SUCCESSFUL);
    Check(produced <= out.size());
    Check(stream->Encode(samples, pcm.data(), out.data(), &produced) == BE_ERR_WRONG_STATE && produced == 0);
    return 0;
}
