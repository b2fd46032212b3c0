#include "platform/window_messages.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/process_messages.h"

namespace velmora::platform {
namespace {

// Lives on the target's thread; Qt discards the events queued for it when it is deleted.
class Receiver final : public QObject {
public:
    explicit Receiver(MessageTarget* target) : target_(target) {}
    MessageTarget* target() const { return target_; }

protected:
    bool event(QEvent* e) override;

private:
    MessageTarget* target_;
};

// A sent message's rendezvous: the sender waits until the event was handled or dropped.
// `finished` is written last, after `result`.
struct SendState {
    std::atomic<bool> finished{false};
    LResult result = 0;
};

class MessageEvent final : public QEvent {
public:
    static QEvent::Type Kind() {
        static const auto kind = static_cast<QEvent::Type>(QEvent::registerEventType());
        return kind;
    }
    MessageEvent(std::uint32_t message, WParam w, LParam l, std::shared_ptr<SendState> send = nullptr)
        : QEvent(Kind()), message(message), wParam(w), lParam(l), send(std::move(send)) {}
    // Whether handled or discarded with a destroyed receiver, a waiting sender goes on.
    ~MessageEvent() override {
        if (!send) return;
        send->finished.store(true, std::memory_order_release);
        send->finished.notify_all();
    }
    const std::uint32_t message;
    const WParam wParam;
    const LParam lParam;
    const std::shared_ptr<SendState> send;
};

bool Receiver::event(QEvent* e) {
    if (e->type() != MessageEvent::Kind()) return QObject::event(e);
    auto* m = static_cast<MessageEvent*>(e);
    const LResult result = target_->HandleMessage(m->message, m->wParam, m->lParam);
    if (m->send) m->send->result = result;
    return true;
}

struct Registry {
    std::mutex mutex;
    std::unordered_map<WindowHandle, Receiver*> targets;
    // Handles are never reused, so a stale handle cannot reach a newer target.
    WindowHandle next = 0x00010000;
};

Registry& TheRegistry() {
    static Registry* registry = new Registry;  // outlives every static target
    return *registry;
}

}  // namespace

MessageTarget::MessageTarget() {
    auto* receiver = new Receiver(this);
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    handle_ = r.next++;
    r.targets.emplace(handle_, receiver);
}

MessageTarget::~MessageTarget() { Detach(); }

void MessageTarget::Detach() {
    Receiver* receiver = nullptr;
    {
        Registry& r = TheRegistry();
        std::lock_guard lock(r.mutex);
        auto it = r.targets.find(handle_);
        if (it == r.targets.end()) return;
        receiver = it->second;
        r.targets.erase(it);
    }
    // Deleting the receiver on its own thread discards its queued messages and releases
    // every sender waiting on it.
    delete receiver;
}

bool PostMessage(WindowHandle target, std::uint32_t message, WParam wParam, LParam lParam) {
    return PostMessageInProcess(target, message, wParam, lParam) ||
           PostToOtherProcess(target, message, wParam, lParam);
}

bool PostMessageInProcess(WindowHandle target, std::uint32_t message, WParam wParam, LParam lParam) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.targets.find(target);
    if (it == r.targets.end()) return false;
    QCoreApplication::postEvent(it->second, new MessageEvent(message, wParam, lParam));
    return true;
}

LResult SendMessage(WindowHandle target, std::uint32_t message, WParam wParam, LParam lParam) {
    auto state = std::make_shared<SendState>();
    {
        Registry& r = TheRegistry();
        std::unique_lock lock(r.mutex);
        auto it = r.targets.find(target);
        if (it == r.targets.end()) return 0;
        Receiver* receiver = it->second;
        if (receiver->thread() == QThread::currentThread()) {
            // On the target's own thread the target cannot go away during the call.
            MessageTarget* t = receiver->target();
            lock.unlock();
            return t->HandleMessage(message, wParam, lParam);
        }
        // Sent messages keep their place among posted ones, so a receiver sees a worker's
        // messages in the order the worker produced them.
        QCoreApplication::postEvent(receiver, new MessageEvent(message, wParam, lParam, state));
    }
    state->finished.wait(false, std::memory_order_acquire);
    return state->result;
}

bool IsWindow(WindowHandle target) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    return r.targets.count(target) != 0;
}

}  // namespace velmora::platform
