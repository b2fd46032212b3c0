/*
 * Turns the job worker's messages into the title, page, captions and progress texts that the
 * processing dialog shows. The constructor picks its starting texts and page from the job mode,
 * and StartRequest gives the message parameters that start that mode's job. OnMessage updates this
 * state as items start, progress arrives and the job finishes or fails, counting started items in
 * index_. UpdateProgressTexts formats a percentage, the elapsed time and an estimated total time
 * from the thousandths and milliseconds the worker sends.
 */
#include "pipeline/processing_state.h"

#include <cstdio>

#include "pipeline/rip_job.h"
#include "resources/string_table.h"

namespace velmora {
namespace {

using res::GetText;
using res::Text;

// Minutes do not wrap at 60: 3,725,000 ms gives "62:05".
std::string Clock(std::uint64_t ms) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02llu:%02llu", static_cast<unsigned long long>(ms / 60000),
                  static_cast<unsigned long long>(ms / 1000 % 60));
    return buf;
}

}  // namespace

void UpdateProgressTexts(ProgressTexts& texts, std::uint32_t thousandths, std::uint32_t elapsedMs) {
    char bar[32];
    // 537 thousandths gives "53.7%" and a bar position of 53.
    std::snprintf(bar, sizeof bar, "%u.%u%%", thousandths / 10, thousandths % 10);
    texts.bar = bar;
    texts.position = static_cast<int>(thousandths / 10);
    texts.elapsed = Clock(elapsedMs);
    // The estimated total is elapsed × 1000 / thousandths: 30,000 ms at 250 gives 120,000 ms,
    // shown as "02:00". At zero the previous estimate is kept, which avoids dividing by zero.
    if (thousandths != 0) texts.estimated = Clock(std::uint64_t{elapsedMs} * 1000 / thousandths);
}

ProcessingState::ProcessingState(JobMode mode, int total)
    : mode_(mode),
      total_(total),
      title_(GetText(Text::ProcessingInitialTitle)),
      page_(mode == JobMode::Rip ? ProcessingPage::ExtractProgress : ProcessingPage::EncodeProgress),
      extractCaption_(GetText(Text::CaptionExtractingCdda)),
      encodeCaption_(GetText(Text::CaptionEncodingWavToMp3)),
      button_(GetText(Text::ButtonAbort)) {
    // Decode and normalize jobs reuse the encode caption for their own text.
    if (mode == JobMode::DecodeFiles) encodeCaption_ = GetText(Text::CaptionDecodingMp3ToWav);
    if (mode == JobMode::NormalizeFiles) encodeCaption_ = GetText(Text::NormalizeWavFiles);
}

std::pair<platform::WParam, platform::LParam> ProcessingState::StartRequest() const {
    switch (mode_) {
    case JobMode::Rip: return {0, 0};
    case JobMode::DecodeFiles: return {1, msg::kFileJobDecode};
    case JobMode::NormalizeFiles: return {1, msg::kFileJobNormalize};
    case JobMode::EncodeFiles: break;
    }
    return {1, msg::kFileJobEncode};
}

std::string ProcessingState::Counted(const char* format, int number, const char* name) const {
    // The first call only measures the length. A negative result (a format error) gives an empty
    // string. The second call's extra byte holds the terminating NUL that snprintf writes.
    const int size = std::snprintf(nullptr, 0, format, number, total_, name);
    std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    std::snprintf(out.data(), out.size() + 1, format, number, total_, name);
    return out;
}

bool ProcessingState::OnMessage(std::uint32_t message, platform::WParam wParam, platform::LParam lParam) {
    switch (message) {
    case msg::kItemStarted: {
        const char* name = TextOf(lParam);
        // wParam 0 starts a new item and advances index_. NormalizeFile sends 2 for its peak pass
        // and 1 for its scaling pass, and both keep the current count.
        if (wParam == 0) {
            if (mode_ == JobMode::EncodeFiles) {
                title_ = Counted(GetText(Text::TitleEncoding), index_ + 1, name);
                page_ = ProcessingPage::EncodeProgress;
            } else {
                title_ = Counted(GetText(Text::TitleExtracting), index_ + 1, name);
                page_ = ProcessingPage::ExtractProgress;
                extractCaption_ = GetText(Text::CaptionExtractingCdda);
            }
            // The title above shows index_ + 1; after this increment, later messages for the same
            // item show that same number using index_.
            ++index_;
        } else {
            title_ = Counted(res::LoadString(res::kNormalizingTitle), index_, name);
            page_ = ProcessingPage::ExtractProgress;
            extractCaption_ = GetText(wParam == 1 ? Text::CaptionNormalizingWav : Text::CaptionSeekingVolumePeak);
        }
        return true;
    }
    case msg::kEncodingStarted:
        title_ = Counted(GetText(Text::TitleEncoding), index_, TextOf(lParam));
        page_ = ProcessingPage::EncodeProgress;
        return true;
    case msg::kDecodingStarted:
        title_ = Counted(res::LoadString(res::kDecodingTitle), index_, TextOf(lParam));
        page_ = ProcessingPage::EncodeProgress;
        return true;
    case msg::kExtractProgress:
        // lParam holds the elapsed milliseconds that the worker's progress messages carry.
        UpdateProgressTexts(extract_, static_cast<std::uint32_t>(wParam), static_cast<std::uint32_t>(lParam));
        return true;
    case msg::kEncodeProgress:
        UpdateProgressTexts(encode_, static_cast<std::uint32_t>(wParam), static_cast<std::uint32_t>(lParam));
        return true;
    case msg::kJobFinished: {
        // wParam carries the job pointer. A null job still shows success, with no results.
        // resultFolder_ ends as the last track's folder.
        const auto* job = reinterpret_cast<const RipJob*>(wParam);
        if (job)
            for (const RipTrack& t : job->tracks) {
                results_.push_back(t.OutputPath);
                resultFolder_ = t.OutputFolder;
            }
        page_ = ProcessingPage::Success;
        title_ = GetText(Text::TitleFinished);
        button_ = GetText(Text::ButtonClose);
        return true;
    }
    case msg::kJobFailed:
        page_ = ProcessingPage::Failure;
        button_ = GetText(Text::ButtonClose);
        return true;
    default:
        return false;
    }
}

}  // namespace velmora
