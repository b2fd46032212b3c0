/*
 * Builds the test inputs for the disc driver and sends it requests the way the program does.
 * AudioFrames and DataSectors make tagged 2352- and 2048-byte sectors whose tag FrameTag reads
 * back, and WavFile wraps PCM in a RIFF header. DriverFixture owns a temporary home holding a
 * private drives folder and an images folder. It opens a driver handle when constructed and closes
 * it when destroyed. Add and Insert prepare a drive letter, then Send passes one request record
 * carrying a command block from the builders at the end.
 */
#include "image_fixture.h"

#include <cstring>
#include <gtest/gtest.h>

#include "platform/little_endian.h"

namespace corvane::test {

using velmora::platform::PutLE16;
using velmora::platform::PutLE32;
using velmora::platform::PutLE64;

// The size is computed in size_t so count * 2352 cannot wrap in 32 bits. Every byte after the tag
// is (tag * 31 + b) cut to 8 bits, so tag 5 gives byte 4 = 159, and frames with different tags
// differ throughout.
std::string AudioFrames(std::uint32_t firstTag, std::uint32_t count) {
    std::string out(static_cast<std::size_t>(count) * kFrame, '\0');
    for (std::uint32_t i = 0; i < count; ++i) {
        auto* frame = reinterpret_cast<std::uint8_t*>(out.data()) + static_cast<std::size_t>(i) * kFrame;
        const std::uint32_t tag = firstTag + i;
        PutLE32(frame, tag);
        for (std::uint32_t b = 4; b < kFrame; ++b) frame[b] = static_cast<std::uint8_t>(tag * 31 + b);
    }
    return out;
}

std::uint32_t FrameTag(const std::uint8_t* frame) { return velmora::platform::GetLE32(frame); }

// Sectors are filled with 0x5A bytes, and only the first four of each hold the tag firstTag + i.
std::string DataSectors(std::uint32_t firstTag, std::uint32_t count) {
    std::string out(static_cast<std::size_t>(count) * 2048, '\x5A');
    for (std::uint32_t i = 0; i < count; ++i) PutLE32(reinterpret_cast<std::uint8_t*>(out.data()) + i * 2048, firstTag + i);
    return out;
}

std::string WavFile(const std::string& pcm, const std::string& extraChunk) {
    std::uint8_t header[36];
    std::memcpy(header, "RIFF", 4);
    // The RIFF size counts everything after its own eight bytes: 28 header bytes, the extra chunk,
    // the data chunk header and the PCM. For 4 bytes of PCM and no extra chunk it is 40, in a
    // 48-byte file.
    PutLE32(header + 4, static_cast<std::uint32_t>(28 + extraChunk.size() + 8 + pcm.size()));
    std::memcpy(header + 8, "WAVEfmt ", 8);
    // PCM format chunk: 2 channels at 44100 Hz, 176400 bytes per second, 4-byte blocks of two
    // 16-bit samples.
    PutLE32(header + 16, 16);
    PutLE16(header + 20, 1);
    PutLE16(header + 22, 2);
    PutLE32(header + 24, 44100);
    PutLE32(header + 28, 44100 * 4);
    PutLE16(header + 32, 4);
    PutLE16(header + 34, 16);
    std::uint8_t dataHeader[8];
    std::memcpy(dataHeader, "data", 4);
    PutLE32(dataHeader + 4, static_cast<std::uint32_t>(pcm.size()));
    return std::string(reinterpret_cast<char*>(header), sizeof header) + extraChunk +
           std::string(reinterpret_cast<char*>(dataHeader), sizeof dataHeader) + pcm;
}

// drives_ is initialised from home_, which is declared before it, so the temporary root already
// exists. The handle is opened only after both folders are in place.
DriverFixture::DriverFixture() : drives_(home_.root() / "runtime" / "corvane") {
    std::filesystem::create_directories(drives_);
    std::filesystem::permissions(drives_, std::filesystem::perms::owner_all);  // as the drive command makes it
    std::filesystem::create_directories(home_.root() / "images");
    handle_ = CorvaneOpen();
}

DriverFixture::~DriverFixture() { CorvaneClose(handle_); }

std::filesystem::path DriverFixture::Write(const std::string& name, const std::string& bytes) const {
    velmora::test::WriteFile(File(name), bytes);
    return File(name);
}

// A failed ASSERT here marks the test failed with the error text from the drive call. It returns
// from this helper only, and the calling test keeps running.
void DriverFixture::Add(char letter, const DriveConfig& config) {
    std::string error;
    ASSERT_TRUE(AddDrive(drives_, letter, config, &error)) << error;
}

void DriverFixture::Insert(char letter, const std::filesystem::path& image) {
    std::string error;
    ASSERT_TRUE(InsertDisc(drives_, letter, image, &error)) << error;
}

// The record is passed as the input buffer with no output buffer, so the answers are read back out
// of the same record: status at byte 3, sense key at 34, ASC and ASCQ at 44 and 45. The letter
// becomes an index, where 'A' is 0.
DriverFixture::Reply DriverFixture::Send(char letter, const std::vector<std::uint8_t>& cdb, void* buffer,
                                         std::uint32_t transferLength) {
    std::uint8_t record[CORVANE_REQUEST_SIZE] = {};
    PutLE16(record, 64);
    record[3] = 0xEE;  // the driver must overwrite the status
    record[10] = static_cast<std::uint8_t>(cdb.size());
    record[11] = 14;
    PutLE32(record + 12, 64);
    PutLE32(record + 16, transferLength);
    PutLE64(record + 24, reinterpret_cast<std::uintptr_t>(buffer));
    std::memcpy(record + 48, cdb.data(), cdb.size());
    Reply reply;
    std::uint32_t returned = 0;
    reply.delivered = CorvaneDeviceIoControl(handle_, CORVANE_IOCTL_EXECUTE, record, sizeof record, nullptr,
                                             static_cast<std::uint32_t>(letter - 'A'), &returned);
    reply.status = record[3];
    reply.senseKey = record[34];
    reply.asc = record[44];
    reply.ascq = record[45];
    return reply;
}

// Each builder puts the LBA big-endian into bytes 3 to 5 with byte 2 zero, so only 24 bits are
// sent; lba 0x012345 gives 01 23 45. READ CD carries the frame count in byte 8 and `selection` in
// byte 9.
std::vector<std::uint8_t> ReadCdCdb(std::uint32_t lba, std::uint8_t frames, std::uint8_t selection) {
    return {0xBE, 0x04, 0x00, static_cast<std::uint8_t>(lba >> 16), static_cast<std::uint8_t>(lba >> 8),
            static_cast<std::uint8_t>(lba), 0x00, 0x00, frames, selection, 0x00, 0x00};
}
std::vector<std::uint8_t> D4Cdb(std::uint32_t lba, std::uint8_t frames) {
    return {0xD4, 0x00, 0x00, static_cast<std::uint8_t>(lba >> 16), static_cast<std::uint8_t>(lba >> 8),
            static_cast<std::uint8_t>(lba), 0x00, 0x00, frames, 0x00};
}
// Unlike D4Cdb, this 12-byte block carries the frame count in byte 9.
std::vector<std::uint8_t> D8Cdb(std::uint32_t lba, std::uint8_t frames) {
    return {0xD8, 0x00, 0x00, static_cast<std::uint8_t>(lba >> 16), static_cast<std::uint8_t>(lba >> 8),
            static_cast<std::uint8_t>(lba), 0x00, 0x00, 0x00, frames, 0x00, 0x00};
}
// The count is only the low byte of READ(10)'s two-byte transfer length, so at most 255 blocks.
std::vector<std::uint8_t> Read10Cdb(std::uint32_t lba, std::uint8_t frames) {
    return {0x28, 0x00, 0x00, static_cast<std::uint8_t>(lba >> 16), static_cast<std::uint8_t>(lba >> 8),
            static_cast<std::uint8_t>(lba), 0x00, 0x00, frames, 0x00};
}
// INQUIRY asks for up to 100 bytes, and READ TOC for up to 0x0324 = 804. MODE SELECT sends 12
// bytes, matching BlockLength2352List, and MODE SENSE asks for 12.
std::vector<std::uint8_t> InquiryCdb() { return {0x12, 0x00, 0x00, 0x00, 0x64, 0x00}; }
std::vector<std::uint8_t> ReadTocCdb() { return {0x43, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x24, 0x00}; }
std::vector<std::uint8_t> ModeSelectCdb(std::uint8_t pageFormat) { return {0x15, pageFormat, 0x00, 0x00, 0x0C, 0x00}; }
std::vector<std::uint8_t> ModeSenseCdb() { return {0x1A, 0x00, 0x00, 0x00, 0x0C, 0x00}; }
// A 4-byte mode header whose byte 3 gives an 8-byte block descriptor. The descriptor's last three
// bytes, 0x000930, are the block length 2352.
std::vector<std::uint8_t> BlockLength2352List() { return {0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0x09, 0x30}; }

}  // namespace corvane::test
