#pragma once
// Small disc images made on the spot, and a client of the driver's C interface.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "corvane/corvane.h"
#include "drive_folder.h"
#include "tests/support/temp_home.h"

namespace corvane::test {

inline constexpr std::uint32_t kFrame = 2352;

// `count` audio frames whose first four bytes carry the tag firstTag + i (little-endian)
// and whose remaining bytes follow a pattern of the tag, so a frame read back tells
// which frame of which file it is.
std::string AudioFrames(std::uint32_t firstTag, std::uint32_t count);
std::uint32_t FrameTag(const std::uint8_t* frame);
inline std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }
// 2048-byte data sectors, each starting with its tag.
std::string DataSectors(std::uint32_t firstTag, std::uint32_t count);

// A 44.1 kHz 16-bit stereo WAV file around `pcm`; `extraChunk` goes before the data.
std::string WavFile(const std::string& pcm, const std::string& extraChunk = "");

// A private drives folder (inside a TempHome) and a driver handle on it.
class DriverFixture {
public:
    DriverFixture();
    ~DriverFixture();

    const std::filesystem::path& drives() const { return drives_; }
    std::filesystem::path File(const std::string& name) const { return home_.root() / "images" / name; }
    std::filesystem::path Write(const std::string& name, const std::string& bytes) const;

    void Add(char letter, const DriveConfig& config = {});
    void Insert(char letter, const std::filesystem::path& image);

    struct Reply {
        int delivered = 0;
        std::uint8_t status = 0xFF;
        std::uint8_t senseKey = 0;
        std::uint8_t asc = 0;
        std::uint8_t ascq = 0;
    };
    // Sends one request record as the program builds it.
    Reply Send(char letter, const std::vector<std::uint8_t>& cdb, void* buffer, std::uint32_t transferLength);

    CorvaneHandle* handle() const { return handle_; }

private:
    velmora::test::TempHome home_;
    std::filesystem::path drives_;
    CorvaneHandle* handle_ = nullptr;
};

// The command blocks the program sends.
std::vector<std::uint8_t> ReadCdCdb(std::uint32_t lba, std::uint8_t frames, std::uint8_t selection);
std::vector<std::uint8_t> D4Cdb(std::uint32_t lba, std::uint8_t frames);
std::vector<std::uint8_t> D8Cdb(std::uint32_t lba, std::uint8_t frames);
std::vector<std::uint8_t> Read10Cdb(std::uint32_t lba, std::uint8_t frames);
std::vector<std::uint8_t> InquiryCdb();
std::vector<std::uint8_t> ReadTocCdb();
std::vector<std::uint8_t> ModeSelectCdb(std::uint8_t pageFormat);
std::vector<std::uint8_t> ModeSenseCdb();
// The 12-byte parameter list that selects 2352-byte blocks.
std::vector<std::uint8_t> BlockLength2352List();

}  // namespace corvane::test
