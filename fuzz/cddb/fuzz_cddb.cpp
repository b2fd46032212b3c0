// Fuzzing entry point for what a CDDB server sends: any bytes as a query, read or category
// answer, and as the control's TOC text, parse without a crash, an overrun or a hang; every
// kept value stays within its bound and is one line of text; a record that was read writes
// back to xmcd lines of at most 256 bytes that read back to the same track titles and
// extended data (an escape is never cut in two); any answer decodes to valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cddb/cddb_protocol.h"
#include "fuzz/common/harness.h"

using namespace velmora::cddb;
using velmora::fuzz::Check;

namespace {

bool OneLine(const std::string& text, std::size_t limit) {
    if (text.size() > limit) return false;
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const std::string utf8 = AnswerAsUtf8(input);
    Check(AnswerAsUtf8(utf8) == utf8);

    const QueryAnswer query = ParseQueryAnswer(input);
    Check(query.candidates.size() <= static_cast<std::size_t>(kMaxCandidates));
    for (const Candidate& c : query.candidates) Check(OneLine(c.artist, kMaxLineBytes) && OneLine(c.title, kMaxLineBytes));

    std::vector<std::string> categories;
    if (ParseCategoryList(input, categories)) Check(categories.size() <= 64);

    TocFrames toc;
    if (ParseTocText(input, toc)) {
        Check(toc.Valid());
        TocFrames again;
        Check(ParseTocText(TocText(toc), again) && again.starts == toc.starts && again.leadOut == toc.leadOut);
    }

    // The disc id the answer is read for comes from its own heading, so the parser gets
    // past the id check as often as the input allows.
    std::uint32_t id = 0;
    if (input.size() > 12) id = static_cast<std::uint32_t>(std::strtoul(std::string(input.substr(4, 20)).c_str(), nullptr, 16));
    const ReadAnswer read = ParseReadAnswer(input, id);
    if (read.result != ReadResult::Ok) return 0;
    const XmcdRecord& r = read.record;
    Check(r.trackTitles.size() <= static_cast<std::size_t>(kMaxTracks) && r.offsets.size() <= static_cast<std::size_t>(kMaxTracks));
    for (const std::string& t : r.trackTitles) Check(OneLine(t, kMaxFieldBytes));
    Check(OneLine(r.artist, kMaxFieldBytes) && OneLine(r.title, kMaxFieldBytes) && OneLine(r.year, 32));

    const std::string written = WriteXmcd(r, "fuzz");
    const std::vector<std::string> lines = AnswerLines(written);
    for (const std::string& line : lines) Check(line.size() <= kXmcdLineBytes);
    XmcdRecord back;
    Check(ParseXmcd(lines, 0, back));
    Check(back.offsets == r.offsets);
    for (std::size_t n = 0; n < r.offsets.size() && n < r.trackTitles.size(); ++n) Check(back.trackTitles[n] == r.trackTitles[n]);
    Check(back.extd == r.extd);
    return 0;
}
