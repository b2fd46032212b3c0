/*
 * Tests DiscImage::Load, which takes a cue sheet, a lone image file or a lone WAV. It lays the
 * disc out as 2352-byte frames addressed by LBA, from 0 to leadOut. Track starts sit at INDEX 01
 * positions, and PREGAP lines insert silent frames. A WAV's partial last frame is padded with
 * silence. MODE1/2048 sectors come back from ReadRaw with a 16-byte header, and MOTOROLA audio is
 * byte-swapped. Broken input must fail with a message naming the file and usually the line. FIFOs
 * must not block, and FILE entries must not reach outside the sheet's folder. The fixture tags
 * each frame so that FrameTag tells which source frame was read.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <future>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "disc_image.h"
#include "drive_folder.h"
#include "image_fixture.h"
#include "platform/little_endian.h"

namespace corvane {
namespace {

using test::AudioFrames;
using test::FrameTag;
using test::kFrame;

// Load writes the sheet into the fixture folder and fails the test if the image does not load. Raw
// prefills its buffer with 0xCC so bytes that ReadRaw never wrote stand out. Starts lists track
// start LBAs.
struct ImageTest : ::testing::Test {
    test::DriverFixture fixture;

    std::unique_ptr<DiscImage> Load(const std::string& cueName, const std::string& cue) {
        std::string error;
        auto image = DiscImage::Load(fixture.Write(cueName, cue), &error);
        EXPECT_TRUE(image) << error;
        return image;
    }
    std::vector<std::uint8_t> Raw(const DiscImage& image, std::uint32_t lba, std::uint32_t count = 1) {
        std::vector<std::uint8_t> out(count * kFrame, 0xCC);
        EXPECT_TRUE(image.ReadRaw(lba, count, out.data()));
        return out;
    }
    std::vector<std::uint32_t> Starts(const DiscImage& image) {
        std::vector<std::uint32_t> starts;
        for (const auto& track : image.tracks()) starts.push_back(track.start);
        return starts;
    }
};

TEST_F(ImageTest, MapsIndexZeroPregapsWithinOneBin) {
    // The bin lies in a subfolder, and the sheet names it with a backslash, which the loader must
    // accept as a separator.
    fixture.Write("sub/disc.bin", AudioFrames(0, 260));
    auto image = Load("disc.cue",
                      "FILE \"sub\\disc.bin\" BINARY\n"
                      "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                      "  TRACK 02 AUDIO\n    INDEX 00 00:01:25\n    INDEX 01 00:01:55\n"
                      "  TRACK 03 AUDIO\n    INDEX 01 00:02:50\n");
    // INDEX 00 at 00:01:25 is frame 100, and INDEX 01 at 00:01:55 is 130. Track 3 at 00:02:50 is
    // 200. Starts are the INDEX 01 frames, and lead-out is the bin's 260 frames.
    ASSERT_TRUE(image);
    EXPECT_EQ(Starts(*image), (std::vector<std::uint32_t>{0, 130, 200}));
    EXPECT_EQ(image->leadOut(), 260u);
    auto frames = Raw(*image, 99, 33);  // across the pre-gap into track 2
    // LBA equals file frame here, since the INDEX 00 gap is taken from the bin itself.
    for (std::uint32_t i = 0; i < 33; ++i) EXPECT_EQ(FrameTag(frames.data() + i * kFrame), 99 + i);
    EXPECT_EQ(frames, test::Bytes(AudioFrames(99, 33)));
    std::vector<std::uint8_t> past(kFrame);
    // The read covers LBAs 259 and 260. The second lies at lead-out, so the whole read fails.
    EXPECT_FALSE(image->ReadRaw(259, 2, past.data()));
}

TEST_F(ImageTest, InsertsPregapSilenceAndHonoursFirstTrackNumber) {
    fixture.Write("a.bin", AudioFrames(0, 100));
    auto image = Load("a.cue",
                      "FILE a.bin BINARY\n"
                      "  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n"
                      "  TRACK 03 AUDIO\n    PREGAP 00:00:20\n    INDEX 01 00:00:50\n");
    ASSERT_TRUE(image);
    // The first track keeps the number 2 from the sheet.
    EXPECT_EQ(image->tracks().front().number, 2);
    // Track 3's INDEX 01 is file frame 50, and the 20 PREGAP frames are inserted before it. So
    // track 3 starts at 70 and lead-out grows from 100 to 120.
    EXPECT_EQ(Starts(*image), (std::vector<std::uint32_t>{0, 70}));
    EXPECT_EQ(image->leadOut(), 120u);
    // LBA 55 lies in the inserted gap, LBAs 50 to 69, and reads as zeros.
    EXPECT_EQ(Raw(*image, 55), std::vector<std::uint8_t>(kFrame, 0));
    // After the gap, LBA equals file frame + 20: LBA 70 reads frame 50 and LBA 119 reads frame 99.
    EXPECT_EQ(FrameTag(Raw(*image, 70).data()), 50u);
    EXPECT_EQ(FrameTag(Raw(*image, 119).data()), 99u);
}

TEST_F(ImageTest, MapsSeveralWavFilesWithGapsInThePreviousFile) {
    // The first file ends in a part frame, which the disc completes with silence; the
    // second has a chunk before its samples.
    std::string first = AudioFrames(1000, 41).substr(0, 40 * kFrame + 100);
    // 40 frames plus 100 bytes, which the image counts as 41 frames.
    fixture.Write("one.wav", test::WavFile(first));
    // A LIST chunk of 5 bytes plus one pad byte to reach an even size. The loader must skip it to
    // find the samples.
    std::string list = std::string("LIST", 4) + std::string("\x05\0\0\0", 4) + "abcde" + std::string(1, '\0');
    fixture.Write("two.wav", test::WavFile(AudioFrames(2000, 30), list));
    auto image = Load("w.cue",
                      "FILE \"one.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                      "  TRACK 02 AUDIO\n    INDEX 00 00:00:30\n"
                      "FILE \"two.wav\" WAVE\n    INDEX 01 00:00:00\n");
    ASSERT_TRUE(image);
    // Track 2's INDEX 00 lies in one.wav at frame 30, and its INDEX 01 is at the start of two.wav.
    // So track 2 starts at 41, and lead-out is 41 + 30 = 71.
    EXPECT_EQ(Starts(*image), (std::vector<std::uint32_t>{0, 41}));
    EXPECT_EQ(image->leadOut(), 71u);
    auto frames = Raw(*image, 39, 3);
    EXPECT_EQ(FrameTag(frames.data()), 1039u);
    EXPECT_EQ(FrameTag(frames.data() + kFrame), 1040u);
    // Frame 40 holds the 100 real bytes followed by silence.
    EXPECT_EQ(std::vector<std::uint8_t>(frames.begin() + kFrame + 100, frames.begin() + 2 * kFrame),
              std::vector<std::uint8_t>(kFrame - 100, 0));
    // LBA 41 is the first frame of two.wav.
    EXPECT_EQ(FrameTag(frames.data() + 2 * kFrame), 2000u);
}

TEST_F(ImageTest, BuildsRawDataSectorsOfAMixedModeDisc) {
    // 30 audio frames of 2352 bytes are followed by 10 data sectors of 2048 bytes. INDEX 01 at
    // 00:00:30 means the data track begins after 30 frames, and lead-out is 40.
    fixture.Write("mixed.bin", AudioFrames(0, 30) + test::DataSectors(500, 10));
    auto image = Load("mixed.cue",
                      "FILE mixed.bin BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                      "  TRACK 02 MODE1/2048\n    INDEX 01 00:00:30\n");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->leadOut(), 40u);
    EXPECT_EQ(image->ModeAt(29), TrackMode::Audio);
    EXPECT_EQ(image->ModeAt(30), TrackMode::Mode1_2048);
    // The raw sector is a 16-byte header, compared with fixed bytes below, followed by the user
    // data of the second data sector, tagged 501.
    auto raw = Raw(*image, 31);
    const std::uint8_t header[16] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0x00, 0x02, 0x31, 1};
    EXPECT_EQ(std::vector<std::uint8_t>(raw.begin(), raw.begin() + 16), std::vector<std::uint8_t>(header, header + 16));
    EXPECT_EQ(FrameTag(raw.data() + 16), 501u);
    // User data comes back to back: 2352 bytes for audio LBA 29, then 2048 for data LBA 30.
    std::vector<std::uint8_t> user(2352 + 2048);
    ASSERT_TRUE(image->ReadUserData(29, 2, user.data()));
    EXPECT_EQ(FrameTag(user.data()), 29u);
    EXPECT_EQ(FrameTag(user.data() + 2352), 500u);
}

TEST_F(ImageTest, SwapsBigEndianAudioAndLoadsALoneWav) {
    std::string swapped = AudioFrames(7, 2);
    // Each 16-bit sample is stored byte-swapped. MOTOROLA tells the loader to swap it back, so the
    // tags read as written.
    for (std::size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
    fixture.Write("m.bin", swapped);
    auto image = Load("m.cue", "FILE m.bin MOTOROLA\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n");
    ASSERT_TRUE(image);
    EXPECT_EQ(FrameTag(Raw(*image, 1).data()), 8u);

    std::string error;
    // A WAV loaded without a sheet becomes a single track of its 75 frames.
    auto lone = DiscImage::Load(fixture.Write("lone.wav", test::WavFile(AudioFrames(0, 75))), &error);
    ASSERT_TRUE(lone) << error;
    EXPECT_EQ(lone->tracks().size(), 1u);
    EXPECT_EQ(lone->leadOut(), 75u);
}

TEST_F(ImageTest, BrokenImagesGiveClearErrors) {
    fixture.Write("short.bin", AudioFrames(0, 10));
    std::string mono = test::WavFile(AudioFrames(0, 2));
    // In the standard WAV header, offset 22 is the channel count, 24 the sample rate and 34 the
    // bits per sample. Each altered copy breaks one of these.
    mono[22] = 1;
    fixture.Write("mono.wav", mono);
    // The first 36 bytes: the header and format chunk with no data chunk.
    fixture.Write("nodata.wav", test::WavFile("").substr(0, 36));
    fixture.Write("garbage.wav", "RIFF\xff\xff\xff\xffWAVEfmt \x10\0\0\0");
    fixture.Write("empty.bin", "");
    // 3 frames plus 100 bytes is 7156 bytes, and 2 frames plus 7 is 4711 bytes. Raw files must end
    // on a whole sector, unlike a WAV, whose partial frame is padded.
    fixture.Write("odd.bin", AudioFrames(0, 3) + std::string(100, '\x01'));
    fixture.Write("odd.raw", AudioFrames(0, 3).substr(0, 2 * kFrame + 7));
    std::string rate48k = test::WavFile(AudioFrames(0, 2));
    velmora::platform::PutLE32(reinterpret_cast<std::uint8_t*>(rate48k.data()) + 24, 48000);
    fixture.Write("48k.wav", rate48k);
    std::string eightBit = test::WavFile(AudioFrames(0, 2));
    eightBit[34] = 8;
    fixture.Write("8bit.wav", eightBit);
    fixture.Write("silent.wav", test::WavFile(""));
    fixture.Write("hundred.bin", AudioFrames(0, 100));
    std::string hundred = "FILE hundred.bin BINARY\n";
    for (int t = 1; t <= 100; ++t) {
        char line[64];
        std::snprintf(line, sizeof line, "TRACK %02d AUDIO\nINDEX 01 00:%02d:%02d\n", t, (t - 1) / 75, (t - 1) % 75);
        hundred += line;
    }
    const struct {
        const char* name;
        const char* cue;
        const char* error;
    } cases[] = {
        {"missing.cue", nullptr, "missing.cue: No such file"},
        {"nofile.cue", "FILE gone.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", "line 1: cannot open \"gone.bin\""},
        {"shortbin.cue", "FILE short.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:01:00\n",
         "\"short.bin\" is shorter than its INDEX times"},
        {"mono.cue", "FILE mono.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", "not 44100 Hz 16-bit stereo PCM"},
        {"nodata.cue", "FILE nodata.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", "no data chunk"},
        {"garbage.cue", "FILE garbage.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", "format chunk"},
        {"syntax.cue", "FILE short.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00\n", "syntax.cue: line 3: bad time"},
        {"empty.cue", "FILE empty.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", "line 1: \"empty.bin\" is empty"},
        {"empty.bin", nullptr, "empty.bin: \"empty.bin\" is empty"},
        {"odd.cue", "FILE odd.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
         "line 1: \"odd.bin\" (7156 bytes) does not end on a whole 2352-byte sector"},
        {"oddbig.cue", "FILE odd.raw MOTOROLA\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
         "\"odd.raw\" (4711 bytes) does not end on a whole 2352-byte sector"},
        {"odd.bin", nullptr, "does not end on a whole 2352-byte sector"},
        {"48k.cue", "FILE 48k.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
         "line 1: \"48k.wav\": WAV file is not 44100 Hz 16-bit stereo PCM (format 1, 2 channels, 48000 Hz, 16 bits)"},
        {"8bit.cue", "FILE 8bit.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", "8 bits)"},
        {"silent.cue", "FILE silent.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", "\"silent.wav\" holds no samples"},
        {"hundred.cue", hundred.c_str(), "line 200: a track after track 99: a disc holds at most 99 tracks"},
    };
    for (const auto& c : cases) {
        // A name without a sheet is loaded as it is (missing, or a lone image file).
        std::filesystem::path path = c.cue ? fixture.Write(c.name, c.cue) : fixture.File(c.name);
        std::string error;
        // The error must name the file and, where the sheet is at fault, the line.
        EXPECT_FALSE(DiscImage::Load(path, &error)) << c.name;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }
}

// Damaged sheets over real files load or fail cleanly, and a disc that loads can be
// read from its first sector to its last.
TEST_F(ImageTest, DamagedSheetsOverRealFilesNeverBreakTheLayout) {
    // Raw sector files hold whole sectors of their tracks' sizes: 40 audio, 4 data, 1 audio.
    fixture.Write("a.bin", AudioFrames(0, 40) + test::DataSectors(0, 4) + AudioFrames(44, 1));
    // 19 frames plus 7 bytes, counted as 20 frames.
    fixture.Write("b.wav", test::WavFile(AudioFrames(0, 20).substr(0, 19 * kFrame + 7)));
    // The valid sheet has a pregap before track 2, and track 3 with INDEX 00 in a.bin and INDEX 01
    // in b.wav, plus a postgap.
    const std::string valid =
        "FILE a.bin BINARY\n TRACK 01 AUDIO\n  INDEX 00 00:00:00\n  INDEX 01 00:00:10\n"
        " TRACK 02 MODE1/2048\n  PREGAP 00:00:03\n  INDEX 01 00:00:40\n"
        " TRACK 03 AUDIO\n  INDEX 00 00:00:44\nFILE b.wav WAVE\n  INDEX 01 00:00:05\n  POSTGAP 00:00:02\n";
    const std::filesystem::path path = fixture.File("fuzz.cue");
    // A fixed seed drives 500 rounds of 1 to 4 edits. Each edit overwrites a byte with an alphabet
    // character or deletes 1 to 3 bytes.
    std::mt19937 random(777);
    const std::string alphabet = "0123456789:0123456789 \nTRACK INDEX 00 01 02 AUDIO MODE1/2352";
    std::vector<std::uint8_t> sector(kFrame);
    int loaded = 0;
    for (int round = 0; round < 500; ++round) {
        std::string text = valid;
        for (int e = 1 + static_cast<int>(random() % 4); e > 0; --e) {
            const std::size_t pos = random() % text.size();
            if (random() % 2) {
                text[pos] = alphabet[random() % alphabet.size()];
            } else {
                text.erase(pos, 1 + random() % 3);
            }
        }
        velmora::test::WriteFile(path, text);
        std::string error;
        auto image = DiscImage::Load(path, &error);
        if (!image) {
            // A refused sheet must say why.
            EXPECT_FALSE(error.empty());
            continue;
        }
        ++loaded;
        ASSERT_FALSE(image->tracks().empty());
        // Lead-out must lie past the last track's start, and every LBA below it must be readable,
        // whatever gaps and indexes the damaged sheet produced.
        ASSERT_LT(image->tracks().back().start, image->leadOut());
        for (std::uint32_t lba = 0; lba < image->leadOut(); ++lba) ASSERT_TRUE(image->ReadRaw(lba, 1, sector.data())) << text;
    }
    // At least one damaged sheet must still load, or the read checks would never run.
    EXPECT_GT(loaded, 0);
}

// Runs `load` on a helper thread and expects it to fail on its own. A reader that waits on
// the FIFO for a writer is released after a while by opening the write end, so a blocking
// reader fails the test instead of hanging it.
void ExpectPromptFailure(const std::filesystem::path& fifo, const std::function<bool(std::string*)>& load,
                         const std::string& expected) {
    std::string error;
    // The call runs on its own thread so that a blocked open cannot stall the test thread. The
    // error string is captured by reference; result.get() waits for the thread before it is read.
    auto result = std::async(std::launch::async, [&] { return load(&error); });
    if (result.wait_for(std::chrono::seconds(5)) == std::future_status::timeout) {
        // After 5 s, up to 100 tries 50 ms apart. A non-blocking write open succeeds only while
        // some reader has the FIFO open, and closing it again lets that reader see end of file and
        // return.
        for (int tries = 0; tries < 100 && result.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready; ++tries) {
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0) ::close(writer);
        }
        // Reaching here means the load had not returned within 5 s.
        ADD_FAILURE() << fifo << ": the reader blocked on the FIFO";
    }
    EXPECT_FALSE(result.get()) << fifo;
    EXPECT_NE(error.find(expected), std::string::npos) << fifo << ": " << error;
}

TEST_F(ImageTest, FifosInPlaceOfFilesFailWithoutBlocking) {
    fixture.Write("audio.bin", AudioFrames(0, 10));
    // Creates a FIFO, with its folders, where the loader expects a file.
    const auto fifo = [&](const std::string& name) {
        const std::filesystem::path path = fixture.File(name);
        std::filesystem::create_directories(path.parent_path());
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
        return path;
    };
    // Wraps DiscImage::Load in the callable that ExpectPromptFailure runs.
    const auto load = [](const std::filesystem::path& path) {
        return [path](std::string* error) { return DiscImage::Load(path, error) != nullptr; };
    };
    const auto sheet = fifo("sheet.cue");
    ExpectPromptFailure(sheet, load(sheet), "sheet.cue: not a regular file");
    const auto bin = fifo("pipe.bin");
    // A FIFO named by the sheet as a bin fails at open, with the reason after the colon.
    ExpectPromptFailure(bin, load(fixture.Write("bin.cue", "FILE pipe.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n")),
                        "line 1: cannot open \"pipe.bin\": ");
    const auto wav = fifo("pipe.wav");
    ExpectPromptFailure(wav, load(fixture.Write("wav.cue", "FILE pipe.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n")),
                        "pipe.wav: not a regular file");
    // The same FIFO loaded as a lone file fails the regular-file check.
    ExpectPromptFailure(wav, load(wav), "pipe.wav: not a regular file");
    // ReadDriveConfig reads kConfigFileName inside a drive folder and must refuse a FIFO in its
    // place as well.
    const auto config = fifo("drive/" + std::string(kConfigFileName));
    ExpectPromptFailure(config, [&](std::string* error) {
        DriveConfig read;
        return ReadDriveConfig(config.parent_path(), &read, error);
    }, "drive.conf: not a regular file");
}

// A sheet reaches only files in its own folder and below it: absolute names, "..", and
// links that lead out are refused, whatever file lies there.
TEST_F(ImageTest, FileEntriesStayInsideTheSheetsFolder) {
    // A folder beside the fixture root, outside every sheet's folder.
    const std::filesystem::path outside = fixture.File("../outside");
    velmora::test::WriteFile(outside / "secret.bin", AudioFrames(500, 10));
    fixture.Write("sub/inner.bin", AudioFrames(100, 10));
    fixture.Write("disc/local.bin", AudioFrames(300, 10));
    // link.bin and linkdir lead outside the root, while alias.bin is a relative link to a file
    // inside it.
    std::filesystem::create_symlink(outside / "secret.bin", fixture.File("link.bin"));
    std::filesystem::create_symlink(outside, fixture.File("linkdir"));
    std::filesystem::create_symlink("sub/inner.bin", fixture.File("alias.bin"));
    const std::string absolute = (outside / "secret.bin").string();
    const struct {
        const char* name;  // the sheet's FILE entry
        const char* cueFolder;
        // The tags expected at LBA 0: 100 for sub/inner.bin, 300 for disc/local.bin, 500 for the
        // file outside.
        std::uint32_t firstTag;  // 0: refused
    } cases[] = {
        {"sub/inner.bin", "", 100},
        {"sub\\inner.bin", "", 100},
        {"alias.bin", "", 100},
        {"sub/../sub/inner.bin", "", 100},
        {"../outside/secret.bin", "", 0},
        {"..\\outside\\secret.bin", "", 0},
        {"sub/../../outside/secret.bin", "", 0},
        {"link.bin", "", 0},
        {"linkdir/secret.bin", "", 0},
        {"ABSOLUTE", "", 0},
        {"../sub/inner.bin", "disc/", 0},
        // A folder the maker of the sheet had: the file of that name beside the sheet serves.
        {"/somewhere/else/local.bin", "disc/", 300},
    };
    for (const auto& c : cases) {
        // "ABSOLUTE" stands for the outside file's absolute path, which is only known at run time.
        const std::string name = std::string(c.name) == "ABSOLUTE" ? absolute : c.name;
        // Each case writes x.cue into its own folder, overwriting the previous sheet there.
        const auto path = fixture.Write(std::string(c.cueFolder) + "x.cue",
                                        "FILE \"" + name + "\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
        std::string error;
        auto image = DiscImage::Load(path, &error);
        if (c.firstTag == 0) {
            EXPECT_FALSE(image) << name;
            // A refused name is quoted exactly as the sheet wrote it, after the line number.
            EXPECT_NE(error.find("line 1: \"" + name + "\" lies outside the sheet's folder"), std::string::npos)
                << name << ": " << error;
            continue;
        }
        ASSERT_TRUE(image) << name << ": " << error;
        EXPECT_EQ(FrameTag(Raw(*image, 0).data()), c.firstTag) << name;
    }
    // A lone image file is named by the user and may be a link to anywhere.
    std::string error;
    auto lone = DiscImage::Load(fixture.File("link.bin"), &error);
    ASSERT_TRUE(lone) << error;
    // Read through the link, LBA 0 is the outside file's first frame.
    EXPECT_EQ(FrameTag(Raw(*lone, 0).data()), 500u);
}

}  // namespace
}  // namespace corvane
