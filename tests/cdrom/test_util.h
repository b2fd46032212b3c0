#pragma once
// Small helpers shared by the CD-ROM tests.
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "cdrom/scsi_command.h"

namespace velmora::test {

// "BE 04 00" -> {0xBE, 0x04, 0x00}
inline std::vector<std::uint8_t> Hex(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    std::istringstream in(text);
    std::string token;
    while (in >> token) bytes.push_back(static_cast<std::uint8_t>(std::stoul(token, nullptr, 16)));
    return bytes;
}

template <typename Container>
std::string ToHex(const Container& bytes, std::size_t count) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        if (i) out += ' ';
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

// A transport that records what it is given and answers from a script.
class ScriptedTransport : public cdrom::CommandTransport {
public:
    // Called for each command: return whether it was delivered (may fill the buffer).
    std::function<bool(const cdrom::ScsiCommand&)> respond;
    std::vector<cdrom::ScsiCommand> sent;
    std::vector<std::vector<std::uint8_t>> payloads;  // buffer contents as sent, for ToDrive

    bool Deliver(const cdrom::ScsiCommand& command) override {
        sent.push_back(command);
        std::vector<std::uint8_t> payload;
        if (command.direction == cdrom::DataDirection::ToDrive && command.buffer)
            payload.assign(command.buffer, command.buffer + command.transferLength);
        payloads.push_back(payload);
        return respond ? respond(command) : true;
    }
    std::vector<std::uint8_t> Opcodes() const {
        std::vector<std::uint8_t> ops;
        for (const auto& c : sent) ops.push_back(c.cdb[0]);
        return ops;
    }
};

}  // namespace velmora::test
