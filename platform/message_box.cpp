#include "platform/message_box.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace velmora::platform {
namespace {

// The first button of each set: what a user who just confirms would choose.
MessageResult FirstButton(MessageButtons buttons) {
    switch (buttons) {
    case MessageButtons::Ok:
    case MessageButtons::OkCancel:
        return MessageResult::Ok;
    case MessageButtons::YesNo:
    case MessageButtons::YesNoCancel:
        return MessageResult::Yes;
    case MessageButtons::RetryCancel:
        return MessageResult::Retry;
    }
    return MessageResult::Ok;
}

MessageResult PrintToStandardError(const MessageBoxRequest& request) {
    std::fprintf(stderr, "%s: %s\n", request.title.c_str(), request.text.c_str());
    return FirstButton(request.buttons);
}

std::mutex& PresenterMutex() {
    static std::mutex m;
    return m;
}

MessageBoxPresenter& CurrentPresenter() {
    static MessageBoxPresenter presenter = PrintToStandardError;
    return presenter;
}

}  // namespace

MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter) {
    // An empty presenter puts the default back, so ShowMessage always has one to call.
    if (!presenter) presenter = PrintToStandardError;
    std::lock_guard<std::mutex> lock(PresenterMutex());
    return std::exchange(CurrentPresenter(), std::move(presenter));
}

MessageResult ShowMessage(const std::string& text, MessageButtons buttons, MessageIcon icon,
                          const std::string& title) {
    MessageBoxPresenter presenter;
    {
        // Called outside the lock: a presenter runs a modal loop and may itself show
        // messages or install another presenter.
        std::lock_guard<std::mutex> lock(PresenterMutex());
        presenter = CurrentPresenter();
    }
    return presenter(MessageBoxRequest{text, title, buttons, icon});
}

}  // namespace velmora::platform
