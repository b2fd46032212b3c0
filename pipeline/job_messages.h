#pragma once
// The window messages of jobs, and the process-wide handle of the main window that
// receives log lines and the start and cancel requests.
#include <cstdint>
#include <string>

#include "platform/window_messages.h"

namespace velmora::msg {

constexpr std::uint32_t kExtractProgress = 0x464;  // (thousandths, elapsed ms), posted
constexpr std::uint32_t kStartJob = 0x467;         // (0 rip | 1 file job, 1 decode | 2 normalize | other encode)
constexpr std::uint32_t kCancelJob = 0x468;
constexpr std::uint32_t kEncodeProgress = 0x469;   // (thousandths, elapsed ms), posted
constexpr std::uint32_t kItemStarted = 0x46A;      // (0 item | 1 normalizing | 2 seeking peak, name text)
constexpr std::uint32_t kEncodingStarted = 0x46B;  // (0, name text), posted
constexpr std::uint32_t kJobFinished = 0x46C;      // (RipJob*, 0), sent
constexpr std::uint32_t kJobFailed = 0x46D;        // (RipJob*, 0), sent
constexpr std::uint32_t kLogLine = 0x47D;          // (text, 0), sent
constexpr std::uint32_t kDecodingStarted = 0x481;  // (0, name text), sent

// Start-job second parameter for file jobs.
constexpr std::uintptr_t kFileJobDecode = 1;
constexpr std::uintptr_t kFileJobNormalize = 2;
constexpr std::uintptr_t kFileJobEncode = 0;

}  // namespace velmora::msg

namespace velmora {

platform::WindowHandle MainWindowHandle();
void SetMainWindowHandle(platform::WindowHandle handle);

// Sends a log line to the main window and waits until it is stored.
void AppendLogLine(const std::string& line);

// Text parameters of messages point at storage that outlives the message's handling.
inline platform::LParam TextParam(const std::string& text) {
    return reinterpret_cast<platform::LParam>(text.c_str());
}
inline const char* TextOf(platform::LParam lParam) {
    const char* text = reinterpret_cast<const char*>(lParam);
    return text ? text : "";
}

}  // namespace velmora
