// Fuzzing entry point for the MP3 to WAV step: the input becomes a file and goes through
// tag reading, the first-frame search, the buffers, the decoder and the WAV writing. No
// window is there, so the step's messages and log lines go nowhere.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "decoder/decode_file.h"
#include "fuzz/common/harness.h"
#include "pipeline/rip_job.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto& folder = velmora::fuzz::Folder();
    const std::string in = folder.Write("in.mp3", data, size).string();
    const std::string out = (folder.path() / "out.wav").string();
    velmora::RipJob job;
    if (velmora::DecodeFile(in, out, job)) {
        // A finished WAV file always holds exactly what its header says.
        FILE* w = std::fopen(out.c_str(), "rb");
        unsigned char header[44] = {};
        const size_t got = w ? std::fread(header, 1, 44, w) : 0;
        long length = 0;
        if (w) {
            std::fseek(w, 0, SEEK_END);
            length = std::ftell(w);
            std::fclose(w);
        }
        const unsigned long dataSize =
            header[40] | (header[41] << 8) | (header[42] << 16) | (unsigned long)header[43] << 24;
        if (got != 44 || static_cast<unsigned long>(length) != 44 + dataSize) __builtin_trap();
    }
    return 0;
}
