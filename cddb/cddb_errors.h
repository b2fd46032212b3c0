#pragma once
// Status codes of the control's commands and the texts the CDDB dialogs show for them.
#include <cstdint>
#include <string>

namespace velmora::cddb {

// Statuses the control completes commands with (negative as 32-bit signed numbers).
namespace status {
inline constexpr std::int32_t kOk = 0;
inline constexpr std::int32_t kOutOfMemory = static_cast<std::int32_t>(0x82FA0001U);
inline constexpr std::int32_t kMalformed = static_cast<std::int32_t>(0x82FA0004U);
inline constexpr std::int32_t kServerNotFound = static_cast<std::int32_t>(0x82FA0008U);
inline constexpr std::int32_t kSendFailed = static_cast<std::int32_t>(0x82FA000BU);
inline constexpr std::int32_t kReceiveFailed = static_cast<std::int32_t>(0x82FA000CU);
inline constexpr std::int32_t kBadSyntax = static_cast<std::int32_t>(0x82FA0011U);
inline constexpr std::int32_t kNotFound = static_cast<std::int32_t>(0x82FA0014U);
inline constexpr std::int32_t kInvalidArgument = static_cast<std::int32_t>(0x82FA0017U);
inline constexpr std::int32_t kTooLarge = static_cast<std::int32_t>(0x82FA0019U);
inline constexpr std::int32_t kCannotCreateFile = static_cast<std::int32_t>(0x82FA001BU);
inline constexpr std::int32_t kCancelled = static_cast<std::int32_t>(0x82FA0023U);
inline constexpr std::int32_t kTimedOut = static_cast<std::int32_t>(0x82FA0024U);
inline constexpr std::int32_t kBadUrl = static_cast<std::int32_t>(0x82FA0025U);
inline constexpr std::int32_t kHttpError = static_cast<std::int32_t>(0x82FA0026U);
inline constexpr std::int32_t kNoEmail = static_cast<std::int32_t>(0x82FB0002U);
inline constexpr std::int32_t kInvalidField = static_cast<std::int32_t>(0x82FB0064U);
inline constexpr std::int32_t kBusy = static_cast<std::int32_t>(0x82FC0001U);
inline constexpr std::int32_t kNotRegistered = static_cast<std::int32_t>(0x82FC0002U);
inline constexpr std::int32_t kNoActiveCommand = static_cast<std::int32_t>(0x82FC0007U);
}  // namespace status

// The table's message for a status; "Unknown error,Code:(%x)" for one it does not hold.
std::string StatusMessage(std::int32_t status);
// "Command completed with FAILED result: %s." filled with StatusMessage(status).
std::string FailedCompletionText(std::int32_t status);

}  // namespace velmora::cddb
