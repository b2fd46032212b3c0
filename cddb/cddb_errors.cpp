/*
 * Turns a command's status into the text the CDDB dialogs show. StatusMessage searches a fixed
 * table of status codes and their messages, and falls back to a hex form for codes that are not in
 * it. FailedCompletionText wraps that message in the sentence of a failed completion, which
 * CddbDialogState puts on its error page.
 */
#include "cddb/cddb_errors.h"

#include <cstdio>

namespace velmora::cddb {
namespace {

// One row of the table: a status and its message, kept as UTF-8 text so that the typographic
// apostrophes in two messages are stored as their UTF-8 bytes.
struct StatusText {
    std::int32_t status;
    const char8_t* text;
};

// Every code is written as an unsigned literal and then cast, because each one is above the
// largest int32_t value. The cast makes all of them negative, which is what lets the status < 0
// test on a completion treat them as failures. The codes are distinct, so the search's first match
// is the only one, and a new row needs a code not already here.
constexpr StatusText kStatusTexts[] = {
    {static_cast<std::int32_t>(0x82FA0001U), u8"couldn't allocate memory."},
    {static_cast<std::int32_t>(0x82FA0002U), u8"invalid pointer."},
    {static_cast<std::int32_t>(0x82FA0003U), u8"argument out of range."},
    {static_cast<std::int32_t>(0x82FA0004U), u8"data malformed or corrupted."},
    {static_cast<std::int32_t>(0x82FA0005U), u8"named field not found."},
    {static_cast<std::int32_t>(0x82FA0006U), u8"data from server encoded in unknown format."},
    {static_cast<std::int32_t>(0x82FA0007U), u8"couldn\u2019t initialize network communications."},
    {static_cast<std::int32_t>(0x82FA0008U), u8"CDDB server can't be found."},
    {static_cast<std::int32_t>(0x82FA0009U), u8"socket create failed."},
    {static_cast<std::int32_t>(0x82FA000AU), u8"socket open failed."},
    {static_cast<std::int32_t>(0x82FA000BU), u8"send to server failed."},
    {static_cast<std::int32_t>(0x82FA000CU), u8"Recv of server data failed."},
    {static_cast<std::int32_t>(0x82FA000DU), u8"no event available."},
    {static_cast<std::int32_t>(0x82FA000EU), u8"user/client info has not been set."},
    {static_cast<std::int32_t>(0x82FA000FU), u8"batch nesting not permitted."},
    {static_cast<std::int32_t>(0x82FA0010U), u8"must open before closing."},
    {static_cast<std::int32_t>(0x82FA0011U), u8"response from CDDB server had bad syntax."},
    {static_cast<std::int32_t>(0x82FA0012U), u8"unsupported compression scheme requested."},
    {static_cast<std::int32_t>(0x82FA0013U), u8"retry limit exceeded when communicating with server."},
    {static_cast<std::int32_t>(0x82FA0014U), u8"record not found in data store."},
    {static_cast<std::int32_t>(0x82FA0015U), u8"datastore key exceeds maximum allowed length."},
    {static_cast<std::int32_t>(0x82FA0016U), u8"URL response not found in datastore."},
    {static_cast<std::int32_t>(0x82FA0017U), u8"invalid argument passed to interface function."},
    {static_cast<std::int32_t>(0x82FA0018U), u8"object stored in the datastore is corrupt."},
    {static_cast<std::int32_t>(0x82FA0019U), u8"protocol parser error: token exceeds max size"},
    {static_cast<std::int32_t>(0x82FA001AU), u8"protocol parser error: token malformed"},
    {static_cast<std::int32_t>(0x82FA001BU), u8"unable to create file in file system"},
    {static_cast<std::int32_t>(0x82FA001CU), u8"malformed command sent from server to client"},
    {static_cast<std::int32_t>(0x82FA001DU), u8"sending statistics to server failed"},
    {static_cast<std::int32_t>(0x82FA001EU), u8"unsupported encryption scheme requested"},
    {static_cast<std::int32_t>(0x82FA001FU), u8"server using newer version of protocol"},
    {static_cast<std::int32_t>(0x82FA0020U), u8"unknown version of datastore file"},
    {static_cast<std::int32_t>(0x82FA0021U), u8"can't initialize datastore"},
    {static_cast<std::int32_t>(0x82FA0022U), u8"passed query not in local datastore"},
    {static_cast<std::int32_t>(0x82FA0023U), u8"command cancelled before completion"},
    {static_cast<std::int32_t>(0x82FA0024U), u8"timed-out waiting for data from server"},
    {static_cast<std::int32_t>(0x82FA0025U), u8"passed URL has bad format"},
    {static_cast<std::int32_t>(0x82FA0026U), u8"HTTP processing error"},
    {static_cast<std::int32_t>(0x82FB0001U), u8"handle is taken"},
    {static_cast<std::int32_t>(0x82FB0002U), u8"no email address was available"},
    {static_cast<std::int32_t>(0x82FB0003U), u8"no password hint was available"},
    {static_cast<std::int32_t>(0x82FB0004U), u8"handle is unknown"},
    {static_cast<std::int32_t>(0x82FB0064U), u8"request contains invalid field"},
    {static_cast<std::int32_t>(0x82FB0065U), u8"request does not include required field"},
    {static_cast<std::int32_t>(0x82FB0066U), u8"disc query limit reached"},
    {static_cast<std::int32_t>(0x82FC0001U), u8"Control is busy."},
    {static_cast<std::int32_t>(0x82FC0002U), u8"user is not registered."},
    {static_cast<std::int32_t>(0x82FC0003U), u8"user nickname is used or the password is invalid"},
    {static_cast<std::int32_t>(0x82FC0004U), u8"required field is invalid."},
    {static_cast<std::int32_t>(0x82FC0005U), u8"required field is missing."},
    {static_cast<std::int32_t>(0x82FC0006U), u8"required property is missing"},
    {static_cast<std::int32_t>(0x82FC0007U), u8"no active command"},
    {static_cast<std::int32_t>(0x82FC0008U), u8"client info has not been set"},
    {static_cast<std::int32_t>(0x82FC0009U), u8"Control hasn\u2019t been initialized"},
    {static_cast<std::int32_t>(0x82FC000AU), u8"passed Tag Id isn't valid"},
    {static_cast<std::int32_t>(0x82FC000BU), u8"the application or Control has been disabled"},
};

}  // namespace

std::string StatusMessage(std::int32_t status) {
    // A linear search. The char8_t text needs reinterpret_cast because a char8_t pointer does not
    // convert to the const char* that the std::string constructor takes; the bytes are copied
    // unchanged.
    for (const StatusText& entry : kStatusTexts)
        if (entry.status == status) return reinterpret_cast<const char*>(entry.text);
    // For a code with no row: the fixed text is 20 characters, plus at most 8 hex digits, a
    // closing parenthesis and the terminator, 30 bytes in all, so 48 never truncates. For example,
    // status -1 formats as Unknown error,Code:(ffffffff), since the cast to unsigned shows the
    // 32-bit pattern.
    char text[48];
    std::snprintf(text, sizeof text, "Unknown error,Code:(%x)", static_cast<unsigned>(status));
    return text;
}

// For example, 0x82FA0024 gives "Command completed with FAILED result: timed-out waiting for data
// from server." The closing period comes from this line.
std::string FailedCompletionText(std::int32_t status) {
    return "Command completed with FAILED result: " + StatusMessage(status) + ".";
}

}  // namespace velmora::cddb
