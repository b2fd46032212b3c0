/*
 * Tests the dialog-side state of a running job. It checks the progress texts worked out from a
 * value in thousandths and the elapsed milliseconds, and how ProcessingState sets its titles,
 * captions, pages, start request and results as job messages arrive in rip mode and in the file
 * modes.
 */
#include "pipeline/processing_state.h"

#include <gtest/gtest.h>

#include "pipeline/rip_job.h"

namespace velmora {
namespace {

TEST(ProgressTexts, BarTimesAndEstimate) {
    struct Case { std::uint32_t p, t; const char* bar; const char* elapsed; const char* estimate; };
    // Example: p = 437 thousandths after t = 1,000 ms gives the bar 43.7%, position 43 and an
    // estimated total of 1000 × 1000 / 437 ≈ 2,288 ms, shown as 00:02. Minutes are not capped at
    // 99: 6,000,000 ms at 500 gives 100:00 and 200:00.
    const Case cases[] = {
        {0, 5000, "0.0%", "00:05", "00:00"},
        {437, 1000, "43.7%", "00:01", "00:02"},
        {1000, 90500, "100.0%", "01:30", "01:30"},
        {500, 6000000, "50.0%", "100:00", "200:00"},
    };
    for (const Case& c : cases) {
        ProgressTexts texts;
        UpdateProgressTexts(texts, c.p, c.t);
        EXPECT_EQ(texts.bar, c.bar);
        EXPECT_EQ(texts.position, static_cast<int>(c.p / 10));
        EXPECT_EQ(texts.elapsed, c.elapsed);
        EXPECT_EQ(texts.estimated, c.estimate);
    }
    ProgressTexts kept;
    UpdateProgressTexts(kept, 250, 1000);
    UpdateProgressTexts(kept, 0, 2000);
    // The first call estimates 1,000 × 1000 / 250 = 4,000 ms. The call with progress 0 leaves that
    // estimate as it was.
    EXPECT_EQ(kept.estimated, "00:04");  // progress 0 keeps the previous estimate
}

TEST(ProcessingState, RipTitlesPhasesAndResults) {
    ProcessingState s(JobMode::Rip, 3);
    EXPECT_EQ(s.title(), "Extracting (01/04)");
    // Rip mode asks for start request {0, 0}. Encode-files mode sets the first value to 1, and
    // decode mode puts kFileJobDecode in the second.
    EXPECT_EQ(s.StartRequest(), (std::pair<platform::WParam, platform::LParam>{0, 0}));
    const std::string names[] = {"Two", "Five", "Nine"};
    for (int i = 0; i < 3; ++i) {
        // kItemStarted with wParam 0 starts an extraction and moves the item counter on by one.
        s.OnMessage(msg::kItemStarted, 0, TextParam(names[i]));
        EXPECT_EQ(s.title(), "Extracting(0" + std::to_string(i + 1) + "/03): " + names[i]);
        EXPECT_EQ(s.page(), ProcessingPage::ExtractProgress);
    }
    // wParam 2 means seeking the peak and wParam 1 means normalizing. Neither moves the counter,
    // so the title stays at 03/03.
    s.OnMessage(msg::kItemStarted, 2, TextParam(names[2]));
    EXPECT_EQ(s.title(), "Normalizing(03/03): Nine");
    EXPECT_EQ(s.extractCaption(), "Seeking Volume Peak");
    s.OnMessage(msg::kItemStarted, 1, TextParam(names[2]));
    EXPECT_EQ(s.extractCaption(), "Normalizing WAV");
    s.OnMessage(msg::kEncodingStarted, 0, TextParam(names[2]));
    EXPECT_EQ(s.title(), "Encoding(03/03): Nine");
    EXPECT_EQ(s.page(), ProcessingPage::EncodeProgress);

    RipJob job;
    job.tracks.resize(2);
    job.tracks[0].OutputPath = "/out/a.MP3";
    job.tracks[0].OutputFolder = "/out/";
    job.tracks[1].OutputPath = "/out2/b.MP3";
    job.tracks[1].OutputFolder = "/out2/";
    // kJobFinished carries the RipJob's address in wParam. The results are the tracks' output
    // paths in order, and the result folder is the last track's folder.
    s.OnMessage(msg::kJobFinished, reinterpret_cast<platform::WParam>(&job), 0);
    EXPECT_TRUE(s.succeeded());
    EXPECT_EQ(s.title(), "Finished");
    EXPECT_EQ(s.buttonText(), "Close");
    EXPECT_EQ(s.results(), (std::vector<std::string>{"/out/a.MP3", "/out2/b.MP3"}));
    EXPECT_EQ(s.resultFolder(), "/out2/");
}

TEST(ProcessingState, FileModes) {
    ProcessingState encode(JobMode::EncodeFiles, 2);
    EXPECT_EQ(encode.StartRequest().first, 1u);
    encode.OnMessage(msg::kItemStarted, 0, TextParam(std::string("/a.wav")));
    EXPECT_EQ(encode.title(), "Encoding(01/02): /a.wav");

    ProcessingState decode(JobMode::DecodeFiles, 1);
    EXPECT_EQ(decode.StartRequest().second, static_cast<platform::LParam>(msg::kFileJobDecode));
    EXPECT_EQ(decode.encodeCaption(), "Decoding MP3 to WAV");
    decode.OnMessage(msg::kItemStarted, 0, TextParam(std::string("/a.mp3")));
    decode.OnMessage(msg::kDecodingStarted, 0, TextParam(std::string("/a.mp3")));
    EXPECT_EQ(decode.title(), "Decoding(01/01): /a.mp3");

    ProcessingState normalize(JobMode::NormalizeFiles, 1);
    EXPECT_EQ(normalize.encodeCaption(), "Normalize WAV Files");
    // kJobFailed switches to the Failure page and makes the button read Close.
    normalize.OnMessage(msg::kJobFailed, 0, 0);
    EXPECT_EQ(normalize.page(), ProcessingPage::Failure);
    EXPECT_EQ(normalize.buttonText(), "Close");
}

}  // namespace
}  // namespace velmora
