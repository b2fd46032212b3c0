#pragma once
// What the processing dialog shows, without any widget: its title, which page is up, the
// captions, the progress texts and the result list, driven by the job messages. The
// window program wraps it in its pages; velmora-cli prints it.
#include <cstdint>
#include <string>
#include <vector>

#include "pipeline/job_messages.h"

namespace velmora {

struct RipJob;

enum class JobMode { Rip, EncodeFiles, DecodeFiles, NormalizeFiles };
enum class ProcessingPage { None, ExtractProgress, EncodeProgress, Failure, Success };

// The texts of a progress page after an update.
struct ProgressTexts {
    std::string bar = "Initializing...";  // "%d.%d%%"
    int position = 0;                     // 0..100
    std::string elapsed = "00:00";
    std::string estimated = "00:00";
};
// Applies one progress update (thousandths, elapsed milliseconds); the estimate keeps its
// previous text while the progress is 0.
void UpdateProgressTexts(ProgressTexts& texts, std::uint32_t thousandths, std::uint32_t elapsedMs);

class ProcessingState {
public:
    ProcessingState(JobMode mode, int total);

    // The start request the dialog posts to its owner when it opens: (wParam, lParam).
    std::pair<platform::WParam, platform::LParam> StartRequest() const;

    // Handles a job message; true when it was one of the dialog's.
    bool OnMessage(std::uint32_t message, platform::WParam wParam, platform::LParam lParam);

    JobMode mode() const { return mode_; }
    const std::string& title() const { return title_; }
    ProcessingPage page() const { return page_; }
    const std::string& extractCaption() const { return extractCaption_; }
    const std::string& encodeCaption() const { return encodeCaption_; }
    const std::string& buttonText() const { return button_; }
    const ProgressTexts& extractProgress() const { return extract_; }
    const ProgressTexts& encodeProgress() const { return encode_; }
    const std::vector<std::string>& results() const { return results_; }
    const std::string& resultFolder() const { return resultFolder_; }
    int index() const { return index_; }
    int total() const { return total_; }
    bool ended() const { return page_ == ProcessingPage::Success || page_ == ProcessingPage::Failure; }
    bool succeeded() const { return page_ == ProcessingPage::Success; }

private:
    std::string Counted(const char* format, int number, const char* name) const;

    JobMode mode_;
    int total_;
    int index_ = 0;
    std::string title_;
    ProcessingPage page_;
    std::string extractCaption_;
    std::string encodeCaption_;
    std::string button_;
    ProgressTexts extract_;
    ProgressTexts encode_;
    std::vector<std::string> results_;
    std::string resultFolder_;
};

}  // namespace velmora
