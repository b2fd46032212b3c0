#pragma once
// A stand-in for the Corvane driver's entry points: records every request and answers
// through a script, so tests see exactly what the program sends.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/corvane_client.h"

namespace velmora::test {

struct FakeCorvaneCall {
    std::uint32_t code = 0;
    std::uint32_t inSize = 0;
    std::uint32_t outSize = 0;  // carries the drive number
    void* out = nullptr;
    platform::CorvaneRequestRecord record{};  // as sent
};

class FakeCorvane {
public:
    FakeCorvane();
    ~FakeCorvane();

    // Decides each request: return false for "not delivered"; otherwise set record[3] (the
    // status) and fill the buffer as a drive would. Default: delivered, status GOOD.
    std::function<bool(const FakeCorvaneCall& call, std::uint8_t* record, std::uint8_t* buffer)> respond;
    bool openSucceeds = true;

    std::vector<FakeCorvaneCall> calls;
    int opened = 0;
    int closed = 0;
    CorvaneMediaCallback callback = nullptr;
    void* callbackUser = nullptr;
    int unsubscribed = 0;

    platform::CorvaneApi Api() const;
    // Commands' first CDB byte, in the order sent.
    std::vector<std::uint8_t> Opcodes() const;
};

// An INQUIRY answer with the given vendor (8), product (16) and revision (4) texts.
std::array<std::uint8_t, 100> InquiryAnswer(const char* vendor, const char* product, const char* revision);

}  // namespace velmora::test
