// The CDDB protocol's text work: disc id, TOC text, query/read/lscat answers, xmcd.
#include "cddb/cddb_protocol.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace velmora::cddb {
namespace {

// Only ASCII digits count; locale-dependent classification is not used.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Sum of the decimal digits, e.g. 266 gives 2 + 6 + 6 = 14; 0 gives 0.
int DigitSum(std::uint32_t n) {
    int sum = 0;
    for (; n > 0; n /= 10) sum += static_cast<int>(n % 10);
    return sum;
}

// Parses a whole decimal or hexadecimal word; false for anything else or an overflow.
bool ParseNumber(std::string_view word, int base, std::uint32_t& value) {
    // Ten characters cover the largest 32-bit decimal, 4294967295. Callers that need exactly eight
    // hex digits check the length themselves.
    if (word.empty() || word.size() > 10) return false;
    std::uint64_t v = 0;
    for (char c : word) {
        int d;
        if (IsDigit(c)) d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        v = v * base + d;
        // Checking after each digit keeps the 64-bit accumulator far from overflowing, so
        // "4294967296" is rejected instead of wrapping.
        if (v > 0xFFFFFFFFull) return false;
    }
    // value is only written on success, so a failed parse leaves the caller's value unchanged.
    value = static_cast<std::uint32_t>(v);
    return true;
}

// Only spaces separate words, and runs of them yield no empty words: "  a  b " gives "a" and "b".
// Tabs stay inside words.
std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        std::size_t j = i;
        while (j < text.size() && text[j] != ' ') ++j;
        if (j > i) words.push_back(text.substr(i, j - i));
        i = j;
    }
    return words;
}

// The value of xmcd escapes: \n, \t and \\ ; any other backslash stays as it is.
std::string Unescape(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A trailing lone backslash is copied as it is.
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char n = value[i + 1];
            if (n == 'n') { out += '\n'; ++i; continue; }
            if (n == 't') { out += '\t'; ++i; continue; }
            if (n == '\\') { out += '\\'; ++i; continue; }
        }
        out += value[i];
    }
    return out;
}

// The inverse of Unescape for \n, \t and \\; other control characters become spaces, because xmcd
// has no escape for them.
std::string Escape(std::string_view value) {
    std::string out;
    for (char c : value) {
        if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (c == '\\') out += "\\\\";
        else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) out += ' ';
        else out += c;
    }
    return out;
}

// Appends a continuation of a field, keeping the field within kMaxFieldBytes.
void AppendField(std::string& field, std::string_view more) {
    // Once a field is full, later continuation lines are dropped whole.
    if (field.size() >= kMaxFieldBytes) return;
    field += more;
    // Cuts with BoundedText, so the cut lands on a character boundary and control characters
    // become spaces.
    if (field.size() > kMaxFieldBytes) field = BoundedText(field, kMaxFieldBytes);
}

// Length of the UTF-8 prefix of `text` that fits `limit` bytes without a cut sequence.
// A sequence is at most four bytes: a longer run of continuation bytes is not text that
// a cut could split, so it is cut at the limit rather than before the whole run.
std::size_t Utf8Prefix(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text.size();
    // Steps back over at most three continuation bytes. For "aé" (61 C3 A9) with limit 2, text[2]
    // is a continuation byte, so n goes to 1, where C3 starts the sequence; the result is 1.
    std::size_t n = limit;
    while (n > 0 && limit - n < 3 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    // Still on a continuation byte after three steps means the run is not valid UTF-8, so the
    // plain cut at the limit is used.
    if ((static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) return limit;
    return n;
}

// Splits a keyword value into pieces of at most `room` bytes at character boundaries;
// never splits an escape sequence.
std::vector<std::string> SplitValue(const std::string& escaped, std::size_t room) {
    std::vector<std::string> pieces;
    std::string_view rest(escaped);
    while (rest.size() > room) {
        std::size_t n = Utf8Prefix(rest, room);
        // Do not end a piece inside "\x": count the backslashes before the cut.
        std::size_t slashes = 0;
        while (slashes < n && rest[n - 1 - slashes] == '\\') ++slashes;
        // An odd count of backslashes means the last one opens an escape, so it moves to the next
        // piece. For "a\n" with room 2, the cut after "a\" becomes a cut after "a".
        if (slashes % 2 == 1) --n;
        // When the cut backs up to nothing (room 1 and a leading backslash), the piece takes the
        // whole two-byte escape and runs one byte over room.
        if (n == 0) n = rest[0] == '\\' ? 2 : 1;  // room for one escape at least, whole
        pieces.emplace_back(rest.substr(0, n));
        rest.remove_prefix(n);
    }
    // The last piece, possibly empty, is always written, so an empty value still gives one "KEY="
    // line.
    pieces.emplace_back(rest);
    return pieces;
}

void WriteKeyword(std::string& out, const std::string& keyword, std::string_view value) {
    // room is the line length less the keyword and the "=".
    const std::size_t room = kXmcdLineBytes - keyword.size() - 1;
    for (const std::string& piece : SplitValue(Escape(value), room)) out += keyword + "=" + piece + "\n";
}

}  // namespace

// A valid TOC has 1..kMaxTracks strictly increasing track starts and a lead-out after the last
// one.
bool TocFrames::Valid() const {
    if (starts.empty() || starts.size() > static_cast<std::size_t>(kMaxTracks)) return false;
    for (std::size_t i = 1; i < starts.size(); ++i)
        if (starts[i] <= starts[i - 1]) return false;
    return leadOut > starts.back();
}

// The CDDB disc id: the digit sums of each start in seconds modulo 0xFF, the playing length in
// seconds, and the track count. Starts 150 and 20000 with lead-out 40000 give seconds 2 and 266,
// digit sums 2 + 14 = 16, length 533 - 2 = 531 (0x213), so the id is 0x10021302.
std::uint32_t DiscIdOf(const TocFrames& toc) {
    // An invalid TOC yields 0, not an id.
    if (!toc.Valid()) return 0;
    int n = 0;
    for (std::uint32_t start : toc.starts) n += DigitSum(start / 75);
    const std::uint32_t t = toc.leadOut / 75 - toc.starts.front() / 75;
    return (static_cast<std::uint32_t>(n % 0xFF) << 24) | ((t & 0xFFFF) << 8) | static_cast<std::uint32_t>(toc.TrackCount());
}

std::string DiscIdText(std::uint32_t discId) {
    char text[16];
    // Always eight lowercase hex digits, zero-padded: 0x213 gives "00000213".
    std::snprintf(text, sizeof text, "%08x", discId);
    return text;
}

// Track start frames, then the lead-out, separated by single spaces.
std::string TocText(const TocFrames& toc) {
    std::string text;
    for (std::uint32_t start : toc.starts) text += std::to_string(start) + " ";
    text += std::to_string(toc.leadOut);
    return text;
}

bool ParseTocText(std::string_view text, TocFrames& toc) {
    const std::vector<std::string_view> words = Words(text);
    // At least one start plus the lead-out, and no more than kMaxTracks starts.
    if (words.size() < 2 || words.size() > static_cast<std::size_t>(kMaxTracks) + 1) return false;
    TocFrames parsed;
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::uint32_t v = 0;
        if (!ParseNumber(words[i], 10, v)) return false;
        // The last word is the lead-out; all earlier words are starts.
        if (i + 1 < words.size()) parsed.starts.push_back(v);
        else parsed.leadOut = v;
    }
    // toc is replaced only when the whole text parses and is valid, so on failure the caller keeps
    // the TOC it had.
    if (!parsed.Valid()) return false;
    toc = std::move(parsed);
    return true;
}

std::string QueryArguments(const TocFrames& toc) {
    // The query arguments: disc id, track count, every start frame, then the length in seconds.
    std::string text = DiscIdText(DiscIdOf(toc)) + " " + std::to_string(toc.TrackCount());
    for (std::uint32_t start : toc.starts) text += " " + std::to_string(start);
    return text + " " + std::to_string(toc.LengthSeconds());
}

// Cuts to at most limit bytes without splitting a UTF-8 sequence, then turns every control
// character, line breaks included, into a space.
std::string BoundedText(std::string_view text, std::size_t limit) {
    std::string out(text.substr(0, Utf8Prefix(text, limit)));
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return out;
}

// Splits on "\n", drops one "\r" before it, and bounds each line to kMaxLineBytes. A final newline
// adds no empty line, but empty lines in the middle are kept, so "." terminators stay findable.
std::vector<std::string> AnswerLines(std::string_view answer) {
    std::vector<std::string> lines;
    std::size_t i = 0;
    while (i < answer.size()) {
        std::size_t end = answer.find('\n', i);
        if (end == std::string_view::npos) end = answer.size();
        std::string_view line = answer.substr(i, end - i);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(BoundedText(line, kMaxLineBytes));
        i = end + 1;
    }
    return lines;
}

// Three digits, then the end of the line, a space or a tab; "200 x" gives 200, while "2000" and
// "20x" give -1.
int StatusOf(std::string_view line) {
    if (line.size() < 3 || !IsDigit(line[0]) || !IsDigit(line[1]) || !IsDigit(line[2])) return -1;
    if (line.size() > 3 && line[3] != ' ' && line[3] != '\t') return -1;
    return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

void SplitArtistTitle(std::string_view text, std::string& artist, std::string& title) {
    const std::size_t at = text.find(" / ");
    // With no " / " separator, the whole text serves as both artist and title.
    if (at == std::string_view::npos) {
        artist = std::string(text);
        title = std::string(text);
        return;
    }
    artist = std::string(text.substr(0, at));
    title = std::string(text.substr(at + 3));
}

std::string JoinArtistTitle(std::string_view artist, std::string_view title) {
    std::string out;
    out.reserve(artist.size() + 3 + title.size());
    // Drops the space of any " /" in the artist that is followed by a space or ends it, so that
    // the first " / " of the result is the joiner. "AC / DC" with title "T" gives "AC/ DC / T",
    // which SplitArtistTitle splits back at the joiner.
    for (std::size_t i = 0; i < artist.size(); ++i) {
        const bool separatorLike = artist[i] == ' ' && i + 1 < artist.size() && artist[i + 1] == '/' &&
                                   (i + 2 == artist.size() || artist[i + 2] == ' ');
        if (!separatorLike) out += artist[i];
    }
    out += " / ";
    out += title;
    return out;
}

std::string AnswerAsUtf8(std::string_view answer) {
    const QByteArray bytes = QByteArray::fromRawData(answer.data(), static_cast<qsizetype>(answer.size()));
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8(bytes);
    // Valid UTF-8 is returned byte for byte; anything else is read as Latin-1, where every byte is
    // a character, and converted to UTF-8.
    if (!utf8.hasError()) return std::string(answer);
    return QString::fromLatin1(bytes).toUtf8().toStdString();
}

namespace {

// "<category> <discid> <artist / title>"; false when the first two words do not fit.
bool ParseCandidate(std::string_view line, Candidate& candidate) {
    const std::size_t a = line.find(' ');
    if (a == std::string_view::npos) return false;
    const std::size_t b = line.find(' ', a + 1);
    const std::string_view category = line.substr(0, a);
    const std::string_view id = line.substr(a + 1, (b == std::string_view::npos ? line.size() : b) - a - 1);
    // The id must be exactly eight hex digits and the category 1..32 bytes; a line with no third
    // word gives empty artist and title.
    if (category.empty() || category.size() > 32 || !ParseNumber(id, 16, candidate.discId) || id.size() != 8) return false;
    candidate.category = std::string(category);
    const std::string_view rest = b == std::string_view::npos ? std::string_view() : line.substr(b + 1);
    SplitArtistTitle(rest, candidate.artist, candidate.title);
    return true;
}

// Index of the "." line that ends a multi-line answer, from `first`; lines.size() when none.
std::size_t Terminator(const std::vector<std::string>& lines, std::size_t first) {
    for (std::size_t i = first; i < lines.size(); ++i)
        if (lines[i] == ".") return i;
    return lines.size();
}

}  // namespace

QueryAnswer ParseQueryAnswer(std::string_view answer) {
    QueryAnswer out;
    const std::vector<std::string> lines = AnswerLines(answer);
    if (lines.empty()) return out;
    out.status = StatusOf(lines[0]);
    if (out.status < 0) return out;
    if (out.status == 200) {
        Candidate c;
        // An exact match carries its candidate on the status line itself, after "200 ".
        if (!ParseCandidate(std::string_view(lines[0]).substr(std::min<std::size_t>(4, lines[0].size())), c)) return out;
        out.candidates.push_back(std::move(c));
        out.result = QueryResult::Exact;
        return out;
    }
    if (out.status == 202) {
        out.result = QueryResult::NoMatch;
        return out;
    }
    if (out.status == 210 || out.status == 211) {
        const std::size_t end = Terminator(lines, 1);
        // A list with no terminating "." is treated as cut short, and the result is left unset.
        if (end == lines.size()) return out;  // cut short: no terminating "."
        for (std::size_t i = 1; i < end; ++i) {
            Candidate c;
            // One malformed candidate line rejects the whole list, not just that line.
            if (!ParseCandidate(lines[i], c)) return out;
            // Candidates beyond kMaxCandidates are still checked but not kept.
            if (static_cast<int>(out.candidates.size()) < kMaxCandidates) out.candidates.push_back(std::move(c));
        }
        // A well-formed list with no lines means no match.
        out.result = out.candidates.empty() ? QueryResult::NoMatch : QueryResult::Several;
        return out;
    }
    // Any other three-digit status is a server error.
    out.result = QueryResult::Error;
    return out;
}

bool ParseXmcd(const std::vector<std::string>& lines, std::size_t first, XmcdRecord& record) {
    XmcdRecord r;
    std::string dtitle;
    bool inOffsets = false;
    bool sawKeyword = false;
    // Reads up to the "." terminator or the end of the lines; comment lines carry the offsets, the
    // length and the revision.
    for (std::size_t i = first; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line == ".") break;
        if (!line.empty() && line[0] == '#') {
            std::string_view c = std::string_view(line).substr(1);
            while (!c.empty() && (c.front() == ' ' || c.front() == '\t')) c.remove_prefix(1);
            std::uint32_t v = 0;
            // Numeric comment lines after the "Track frame offsets" heading are offsets; any other
            // comment line ends that run.
            if (c.rfind("Track frame offsets", 0) == 0) {
                inOffsets = true;
            } else if (inOffsets && ParseNumber(c, 10, v)) {
                if (static_cast<int>(r.offsets.size()) < kMaxTracks) r.offsets.push_back(v);
            } else {
                inOffsets = false;
                if (c.rfind("Disc length:", 0) == 0) {
                    const auto words = Words(c.substr(12));
                    // A length that does not parse leaves lengthSeconds as it was.
                    if (!words.empty()) ParseNumber(words[0], 10, r.lengthSeconds);
                } else if (c.rfind("Revision:", 0) == 0) {
                    const auto words = Words(c.substr(9));
                    std::uint32_t rev = 0;
                    // Revisions above 1000000 are capped there, so the int cast cannot go
                    // negative.
                    if (!words.empty() && ParseNumber(words[0], 10, rev)) r.revision = static_cast<int>(std::min<std::uint32_t>(rev, 1000000));
                }
            }
            continue;
        }
        if (line.empty()) continue;
        const std::size_t eq = line.find('=');
        // A non-comment line without "=", or one starting with it, rejects the whole record.
        if (eq == std::string::npos || eq == 0) return false;  // not an xmcd line
        const std::string_view key(line.data(), eq);
        const std::string value = Unescape(std::string_view(line).substr(eq + 1));
        sawKeyword = true;
        // Handles indexed keywords such as TTITLE3, which extends field 3 by resizing the vector.
        // It returns true whenever the prefix matches, so a key with a bad or out-of-range index
        // is dropped rather than passed on.
        auto indexed = [&](std::string_view prefix, std::vector<std::string>& into) {
            if (key.size() <= prefix.size() || key.substr(0, prefix.size()) != prefix) return false;
            std::uint32_t n = 0;
            if (!ParseNumber(key.substr(prefix.size()), 10, n)) return true;  // claimed, but ignored
            if (n >= static_cast<std::uint32_t>(kMaxTracks)) return true;  // past the bound: dropped
            // Indexes may come in any order, and skipped ones stay empty.
            if (into.size() <= n) into.resize(n + 1);
            AppendField(into[n], value);
            return true;
        };
        if (key == "DISCID") {
            // Several ids are separated by commas (and sometimes blanks).
            for (std::string_view id : Words(value)) {
                // Within a word, ids are split on commas; empty or non-hex parts are skipped, and
                // at most 64 ids are kept.
                const std::string ids(id);
                std::size_t p = 0;
                while (p <= ids.size()) {
                    std::size_t q = ids.find(',', p);
                    if (q == std::string::npos) q = ids.size();
                    std::uint32_t v = 0;
                    if (ParseNumber(std::string_view(ids).substr(p, q - p), 16, v) && r.discIds.size() < 64) r.discIds.push_back(v);
                    p = q + 1;
                }
            }
        } else if (key == "DTITLE") {
            AppendField(dtitle, value);
        } else if (key == "DYEAR") {
            AppendField(r.year, value);
        } else if (key == "DGENRE") {
            AppendField(r.genre, value);
        } else if (key == "EXTD") {
            AppendField(r.extd, value);
        } else if (key == "PLAYORDER") {
            AppendField(r.playOrder, value);
        } else if (indexed("TTITLE", r.trackTitles) || indexed("EXTT", r.extt)) {
        }
        // Other keywords are left alone.
    }
    // A record with only comments, or with nothing, is not a record.
    if (!sawKeyword) return false;
    // Fields are shown as one line each; a title from a server never carries line breaks.
    SplitArtistTitle(BoundedText(dtitle, kMaxFieldBytes), r.artist, r.title);
    // The year is bounded to 32 bytes and the genre to 256.
    r.year = BoundedText(r.year, 32);
    r.genre = BoundedText(r.genre, 256);
    for (std::string& t : r.trackTitles) t = BoundedText(t, kMaxFieldBytes);
    record = std::move(r);
    return true;
}

// Reads a read answer and checks that it is for discId. Malformed answers keep the status but
// leave the result unset.
ReadAnswer ParseReadAnswer(std::string_view answer, std::uint32_t discId) {
    ReadAnswer out;
    const std::vector<std::string> lines = AnswerLines(answer);
    if (lines.empty()) return out;
    out.status = StatusOf(lines[0]);
    if (out.status < 0) return out;
    if (out.status == 401) {
        out.result = ReadResult::NotFound;
        return out;
    }
    if (out.status != 210) {
        out.result = ReadResult::Error;
        return out;
    }
    // "210 <category> <discid> CD database entry follows"
    const auto words = Words(lines[0]);
    std::uint32_t headingId = 0;
    // Under the heading layout above, the third word is the disc id the server sent.
    if (words.size() < 3 || !ParseNumber(words[2], 16, headingId)) return out;
    if (Terminator(lines, 1) == lines.size()) return out;
    if (!ParseXmcd(lines, 1, out.record)) return out;
    // The disc must be the one the heading names and must be listed in the record's DISCID line;
    // otherwise the record is rejected as another disc's.
    const bool listed = std::find(out.record.discIds.begin(), out.record.discIds.end(), discId) != out.record.discIds.end();
    if (headingId != discId || !listed) {
        out.result = ReadResult::WrongDisc;
        return out;
    }
    out.result = ReadResult::Ok;
    return out;
}

std::string WriteXmcd(const XmcdRecord& record, const std::string& submitter) {
    // Comments first: the offsets, one per line, then the length, the revision and the submitter,
    // bounded to 128 bytes.
    std::string out = "# xmcd\n#\n# Track frame offsets:\n";
    for (std::uint32_t o : record.offsets) out += "#\t" + std::to_string(o) + "\n";
    out += "#\n# Disc length: " + std::to_string(record.lengthSeconds) + " seconds\n#\n";
    out += "# Revision: " + std::to_string(record.revision) + "\n";
    out += "# Submitted via: " + BoundedText(submitter, 128) + "\n#\n";
    // As many ids as one line holds; the first is the disc's own.
    std::string ids = "DISCID=";
    for (std::uint32_t id : record.discIds) {
        // Any id after the first is preceded by a comma; "DISCID=" is seven bytes, so a size above
        // 7 means an id is already in.
        const std::string next = (ids.size() > 7 ? "," : "") + DiscIdText(id);
        // Ids that would take the line past kXmcdLineBytes are left out, and so are any ids after
        // them.
        if (ids.size() + next.size() > kXmcdLineBytes) break;
        ids += next;
    }
    out += ids + "\n";
    WriteKeyword(out, "DTITLE", JoinArtistTitle(record.artist, record.title));
    WriteKeyword(out, "DYEAR", record.year);
    WriteKeyword(out, "DGENRE", record.genre);
    // One TTITLE and one EXTT line per offset, up to kMaxTracks, filled with "" where the record
    // has no text for that track.
    const std::size_t tracks = std::min<std::size_t>(record.offsets.size(), kMaxTracks);
    for (std::size_t n = 0; n < tracks; ++n)
        WriteKeyword(out, "TTITLE" + std::to_string(n), n < record.trackTitles.size() ? record.trackTitles[n] : std::string());
    WriteKeyword(out, "EXTD", record.extd);
    for (std::size_t n = 0; n < tracks; ++n)
        WriteKeyword(out, "EXTT" + std::to_string(n), n < record.extt.size() ? record.extt[n] : std::string());
    WriteKeyword(out, "PLAYORDER", record.playOrder);
    return out;
}

bool ParseCategoryList(std::string_view answer, std::vector<std::string>& categories) {
    const std::vector<std::string> lines = AnswerLines(answer);
    // The category list must be a 210 answer ending with ".".
    if (lines.empty() || StatusOf(lines[0]) != 210) return false;
    const std::size_t end = Terminator(lines, 1);
    if (end == lines.size()) return false;
    std::vector<std::string> parsed;
    // Reading stops after 64 categories; lines beyond that are ignored and the list is still
    // accepted.
    for (std::size_t i = 1; i < end && parsed.size() < 64; ++i) {
        const auto words = Words(lines[i]);
        // Each line must be exactly one word of at most 32 bytes, or the whole list is rejected
        // and categories is left unchanged.
        if (words.size() != 1 || words[0].size() > 32) return false;
        parsed.emplace_back(words[0]);
    }
    categories = std::move(parsed);
    return true;
}

// The eleven standard server categories, in alphabetical order.
const std::vector<std::string>& StandardCategories() {
    static const std::vector<std::string> names = {"blues", "classical", "country", "data",   "folk",      "jazz",
                                                   "misc",  "newage",    "reggae",  "rock",   "soundtrack"};
    return names;
}

bool IsCategoryName(std::string_view name) {
    const auto& names = StandardCategories();
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::string HelloArgument(const std::string& user, const std::string& host, const std::string& program,
                          const std::string& version) {
    // The hello argument is space-separated, so each part is bounded to 64 bytes and its spaces
    // become underscores; an empty part is sent as "unknown" so that the argument always has four
    // words.
    auto word = [](const std::string& text) {
        std::string w = BoundedText(text, 64);
        for (char& c : w)
            if (c == ' ') c = '_';
        return w.empty() ? std::string("unknown") : w;
    };
    return word(user) + " " + word(host) + " " + word(program) + " " + word(version);
}

}  // namespace velmora::cddb
