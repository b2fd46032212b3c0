#pragma once
// The CDDB protocol as the public servers speak it: the disc id of a table of contents,
// the control's TOC text, the answers of "cddb query", "cddb read" and "cddb lscat", and
// xmcd records read and written. Everything here is plain text work, bounded against
// whatever a server sends, and needs no network.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::cddb {

// Bounds on what a server may send. An answer larger than kMaxAnswerBytes is refused;
// longer lines and fields are cut (at a UTF-8 character boundary); track numbers past
// kMaxTracks and candidates past kMaxCandidates are dropped.
inline constexpr std::size_t kMaxAnswerBytes = 1 << 20;
inline constexpr std::size_t kMaxLineBytes = 4096;
inline constexpr std::size_t kMaxFieldBytes = 16384;
inline constexpr int kMaxTracks = 99;
inline constexpr int kMaxCandidates = 100;
// Lines an xmcd record writes are at most this long; longer values continue on a
// repeated keyword line.
inline constexpr std::size_t kXmcdLineBytes = 256;

// A table of contents as the protocol sees it: each track's start and the lead-out, in
// frames counted from the start of the disc (LBA + 150).
struct TocFrames {
    std::vector<std::uint32_t> starts;
    std::uint32_t leadOut = 0;
    int TrackCount() const { return static_cast<int>(starts.size()); }
    std::uint32_t LengthSeconds() const { return leadOut / 75; }
    bool Valid() const;
};

// The CDDB disc id: the digit sums of each track's start second (mod 255) in the top
// byte, the playing time in seconds in the middle 16 bits, the track count in the low byte.
std::uint32_t DiscIdOf(const TocFrames& toc);
std::string DiscIdText(std::uint32_t discId);  // "%08x"

// The control's TOC text: the frame offsets of the tracks, then the lead-out, separated by
// single spaces ("150 17510 ... 229002"). Parsing refuses anything but 1..99 increasing
// offsets below the lead-out.
std::string TocText(const TocFrames& toc);
bool ParseTocText(std::string_view text, TocFrames& toc);

// The arguments of "cddb query": "<discid> <n> <offsets...> <seconds>".
std::string QueryArguments(const TocFrames& toc);

// Cuts `text` to at most `limit` bytes without splitting a UTF-8 sequence, and replaces
// control characters (other than none) by blanks, so nothing from a server is taken as
// anything but one line of text.
std::string BoundedText(std::string_view text, std::size_t limit);

// The lines of an answer: CR LF or LF ends a line; each line is cut to kMaxLineBytes.
std::vector<std::string> AnswerLines(std::string_view answer);

// The three-digit status that starts a server line; -1 when the line does not start with
// three digits followed by a blank or the end of the line.
int StatusOf(std::string_view line);

// One candidate of a query answer: "<category> <discid> <artist> / <title>".
struct Candidate {
    std::string category;
    std::uint32_t discId = 0;
    std::string artist;
    std::string title;
};

enum class QueryResult { Exact, Several, NoMatch, Error, Malformed };
struct QueryAnswer {
    QueryResult result = QueryResult::Malformed;
    int status = 0;
    std::vector<Candidate> candidates;  // Exact: one; Several: at least one
};
QueryAnswer ParseQueryAnswer(std::string_view answer);

// Splits "Artist / Title" at the first " / "; without the separator both parts are the
// whole text.
void SplitArtistTitle(std::string_view text, std::string& artist, std::string& title);
// "Artist / Title" as DTITLE and the tracks of a compilation write it. Readers split at the
// first " / ", so the title may hold the separator but the artist may not: a blank before
// a slash that would read as the separator (" / " inside the artist, " /" at its end) is
// dropped, and "AC /" is written "AC/". The title is written as it is.
std::string JoinArtistTitle(std::string_view artist, std::string_view title);

// An answer as UTF-8: unchanged when it is valid UTF-8, otherwise read byte by byte as
// ISO-8859-1, the charset of servers that answer below protocol level 6.
std::string AnswerAsUtf8(std::string_view answer);

// An xmcd record, as read from "cddb read" or as submitted.
struct XmcdRecord {
    std::vector<std::uint32_t> offsets;  // from the "# Track frame offsets" comment
    std::uint32_t lengthSeconds = 0;     // "# Disc length"
    int revision = 0;
    std::vector<std::uint32_t> discIds;  // DISCID= may list several ids
    std::string artist;                  // DTITLE before " / "
    std::string title;                   // DTITLE after " / "
    std::string year;                    // DYEAR
    std::string genre;                   // DGENRE
    std::vector<std::string> trackTitles;  // TTITLEn, n = 0 .. tracks - 1
    std::string extd;
    std::vector<std::string> extt;
    std::string playOrder;
};

enum class ReadResult { Ok, NotFound, Error, Malformed, WrongDisc };
struct ReadAnswer {
    ReadResult result = ReadResult::Malformed;
    int status = 0;
    XmcdRecord record;
};
// A "cddb read" answer for `discId`: status 210 and an xmcd body ending in ".". An answer
// whose heading or DISCID line names another disc is WrongDisc.
ReadAnswer ParseReadAnswer(std::string_view answer, std::uint32_t discId);
// The xmcd body alone (the lines between the heading and "."), as the cache keeps it.
bool ParseXmcd(const std::vector<std::string>& lines, std::size_t first, XmcdRecord& record);

// The xmcd text of a submission: the comment block with the offsets, length, revision
// and submitting program, then the keywords in the usual order; values escaped (\n \t \\)
// and split across repeated keywords so no line exceeds kXmcdLineBytes.
std::string WriteXmcd(const XmcdRecord& record, const std::string& submitter);

// The categories of a "cddb lscat" answer (status 210, one name a line, "." at the end).
bool ParseCategoryList(std::string_view answer, std::vector<std::string>& categories);

// The eleven categories of the public servers.
const std::vector<std::string>& StandardCategories();
bool IsCategoryName(std::string_view name);

// Text of the "hello" argument: user, host, program, version, with blanks in each part
// replaced so the server sees four words.
std::string HelloArgument(const std::string& user, const std::string& host, const std::string& program,
                          const std::string& version);

}  // namespace velmora::cddb
