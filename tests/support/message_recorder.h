#pragma once
// Records the texts of message boxes shown during a test and restores the previous
// presenter afterwards.
#include <string>
#include <vector>

#include "platform/message_box.h"

namespace velmora::test {

class MessageRecorder {
public:
    MessageRecorder()
        : previous_(platform::SetMessageBoxPresenter([this](const platform::MessageBoxRequest& r) {
              requests.push_back(r);
              return platform::MessageResult::Ok;
          })) {}
    ~MessageRecorder() { platform::SetMessageBoxPresenter(previous_); }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const auto& r : requests) texts.push_back(r.text);
        return texts;
    }

    std::vector<platform::MessageBoxRequest> requests;

private:
    platform::MessageBoxPresenter previous_;
};

}  // namespace velmora::test
