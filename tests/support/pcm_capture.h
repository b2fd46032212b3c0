#pragma once
// A sound output for tests that takes every frame at once and keeps the bytes, so that
// what a play wrote can be compared with the disc image without waiting in real time.
#include <memory>
#include <mutex>
#include <string>

#include "platform/pcm_output.h"

namespace velmora::test {

struct CapturedPcm {
    std::string Bytes() const {
        std::lock_guard<std::mutex> lock(mutex);
        return bytes;
    }
    mutable std::mutex mutex;
    std::string bytes;
};

class CapturePcm : public platform::PcmOutput {
public:
    explicit CapturePcm(std::shared_ptr<CapturedPcm> into) : into_(std::move(into)) {}
    long WaitForRoom(int) override { return 1 << 16; }
    bool Write(const std::uint8_t* data, long frames) override {
        std::lock_guard<std::mutex> lock(into_->mutex);
        into_->bytes.append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(frames) * platform::kPcmFrameBytes);
        return true;
    }
    long Delay() override { return 0; }
    void Flush() override {}
    void Drop() override {}
    bool Silent() const override { return true; }

private:
    std::shared_ptr<CapturedPcm> into_;
};

}  // namespace velmora::test
