/*
 * Tests the replaceable message-box presenter. Requests reach the installed presenter with
 * defaults filled in, and its answer is returned. An empty presenter restores the default, which
 * prints to stderr and answers with the first button. Swapping presenters while other threads show
 * messages loses no call.
 */
#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace velmora::platform {
namespace {

// Installs a presenter for one test and puts the previous one back.
class PresenterScope {
public:
    // SetMessageBoxPresenter returns the presenter it replaces, which is kept and reinstalled on
    // destruction.
    explicit PresenterScope(MessageBoxPresenter p) : previous_(SetMessageBoxPresenter(std::move(p))) {}
    ~PresenterScope() { SetMessageBoxPresenter(previous_); }

private:
    MessageBoxPresenter previous_;
};

TEST(MessageBoxTest, PresenterReceivesTheRequestAndItsAnswerIsReturned) {
    std::vector<MessageBoxRequest> seen;
    PresenterScope scope([&](const MessageBoxRequest& r) {
        seen.push_back(r);
        return MessageResult::No;
    });
    // Given only the text, the request carries the title "Velmora" and a single Ok button.
    EXPECT_EQ(ShowMessage("No CD available!"), MessageResult::No);
    EXPECT_EQ(ShowMessage("RegOpenKeyEx registry error!", MessageButtons::YesNoCancel, MessageIcon::Warning, "Test"),
              MessageResult::No);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].text, "No CD available!");
    EXPECT_EQ(seen[0].title, "Velmora");
    EXPECT_EQ(seen[0].buttons, MessageButtons::Ok);
    EXPECT_EQ(seen[1].title, "Test");
    EXPECT_EQ(seen[1].buttons, MessageButtons::YesNoCancel);
    EXPECT_EQ(seen[1].icon, MessageIcon::Warning);
}

TEST(MessageBoxTest, DefaultPresenterAnswersTheFirstButton) {
    // An empty presenter restores the default one.
    PresenterScope scope(nullptr);
    struct Case {
        MessageButtons buttons;
        MessageResult expected;
    } cases[] = {{MessageButtons::Ok, MessageResult::Ok},
                 {MessageButtons::OkCancel, MessageResult::Ok},
                 {MessageButtons::YesNo, MessageResult::Yes},
                 {MessageButtons::YesNoCancel, MessageResult::Yes},
                 {MessageButtons::RetryCancel, MessageResult::Retry}};
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(ShowMessage("text", c.buttons), c.expected);
        // The default presenter writes "Velmora: " and the text to stderr, whatever the buttons.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Velmora: text\n");
    }
}

TEST(MessageBoxTest, MessagesFromManyThreadsWhileThePresenterChanges) {
    std::atomic<int> shown{0};
    PresenterScope scope([&](const MessageBoxRequest&) {
        ++shown;
        return MessageResult::Ok;
    });
    std::vector<std::thread> threads;
    // Four threads show 200 messages each, 800 in all.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 200; ++i) ShowMessage("x");
        });
    for (int i = 0; i < 200; ++i) {
        // Each swap installs a presenter counting into the same counter and then restores the
        // previous one, so a message counts whichever presenter takes it; a total of 800 shows
        // none was lost or shown twice.
        auto previous = SetMessageBoxPresenter([&](const MessageBoxRequest&) {
            ++shown;
            return MessageResult::Ok;
        });
        SetMessageBoxPresenter(previous);
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(shown.load(), 800);
}

}  // namespace
}  // namespace velmora::platform
