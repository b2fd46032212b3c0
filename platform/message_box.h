#pragma once
// The message-box service. The GUI installs a presenter that shows Qt message boxes
// titled "Velmora"; the CLI's presenter prints; tests install one that records.
#include <functional>
#include <string>

namespace velmora::platform {

enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class MessageIcon { None, Information, Warning, Error, Question };
// The button the user chose, as the platform's message box reports it.
enum class MessageResult { Ok = 1, Cancel = 2, Retry = 4, Yes = 6, No = 7 };

struct MessageBoxRequest {
    std::string text;
    std::string title = "Velmora";
    MessageButtons buttons = MessageButtons::Ok;
    MessageIcon icon = MessageIcon::None;
};

using MessageBoxPresenter = std::function<MessageResult(const MessageBoxRequest&)>;

// Installs the presenter and returns the previous one. The default presenter writes
// "Velmora: text" to standard error and answers the first button.
MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter);

MessageResult ShowMessage(const std::string& text, MessageButtons buttons = MessageButtons::Ok,
                          MessageIcon icon = MessageIcon::None, const std::string& title = "Velmora");

}  // namespace velmora::platform
