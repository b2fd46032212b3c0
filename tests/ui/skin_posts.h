#pragma once
// A message target that records what the skin controls post to it.
#include "platform/window_messages.h"

#include <QCoreApplication>
#include <cstdint>
#include <vector>

namespace velmora::test {

struct PostedMessage {
    std::uint32_t message;
    platform::WParam wParam;
    platform::LParam lParam;
    bool operator==(const PostedMessage&) const = default;
};

class PostRecorder final : public platform::MessageTarget {
public:
    ~PostRecorder() override { Detach(); }
    platform::LResult HandleMessage(std::uint32_t message, platform::WParam w, platform::LParam l) override {
        posts.push_back({message, w, l});
        return 0;
    }
    // Delivers what is queued and hands it over.
    std::vector<PostedMessage> Take() {
        QCoreApplication::processEvents();
        return std::exchange(posts, {});
    }
    std::vector<PostedMessage> posts;
};

}  // namespace velmora::test
