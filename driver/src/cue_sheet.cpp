/*
 * Turns the text of a CUE sheet into a CueSheet, line by line, rejecting anything it cannot use.
 * Run strips a UTF-8 byte order mark, splits the text into lines, and Tokenize cuts each line into
 * words. Line then dispatches each line's first word to File, Track, Index or Gap, each of which
 * checks its line against the sheet built so far. The parser's fields carry what later lines are
 * checked against: the current line number for messages, whether the current track has an INDEX
 * yet, and the last INDEX time in each file. After the last line, Run checks that the final track
 * and file are complete.
 */
#include "cue_sheet.h"

#include <algorithm>
#include <cctype>

namespace corvane {
namespace {

std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

struct Token {
    std::string text;
    bool quoted = false;
};

// Splits a line into blank-separated words; a double-quoted word may hold blanks.
bool Tokenize(std::string_view line, std::vector<Token>* tokens, std::string* reason) {
    // There is no escape inside quotes: a quoted word ends at the next double quote. In an
    // unquoted word a quote is an ordinary character, so a"b is one word.
    std::size_t i = 0;
    while (i < line.size()) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        if (c == ' ' || c == '\t') {
            ++i;
            continue;
        }
        Token token;
        if (c == '"') {
            std::size_t close = line.find('"', i + 1);
            if (close == std::string_view::npos) {
                *reason = "missing closing quote";
                return false;
            }
            token.text = std::string(line.substr(i + 1, close - i - 1));
            token.quoted = true;
            i = close + 1;
        } else {
            std::size_t end = i;
            while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
            token.text = std::string(line.substr(i, end - i));
            i = end;
        }
        // A tab can only remain inside a quoted word, since unquoted words split at tabs; any
        // other byte below 0x20 fails the whole line.
        for (char ch : token.text) {
            if (static_cast<unsigned char>(ch) < 0x20 && ch != '\t') {
                *reason = "control character in text";
                return false;
            }
        }
        tokens->push_back(std::move(token));
    }
    return true;
}

// At most three digits, so the value stays under 1000 and cannot overflow before it is compared
// with maxValue. No sign or blanks are allowed; "07" gives 7.
std::optional<int> ParseSmallNumber(std::string_view text, int maxValue) {
    if (text.empty() || text.size() > 3) return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > maxValue) return std::nullopt;
    return value;
}

std::optional<TrackMode> ParseMode(const std::string& word) {
    if (word == "AUDIO") return TrackMode::Audio;
    if (word == "MODE1/2352") return TrackMode::Mode1_2352;
    if (word == "MODE1/2048") return TrackMode::Mode1_2048;
    if (word == "MODE2/2352") return TrackMode::Mode2_2352;
    return std::nullopt;
}

class Parser {
public:
    std::optional<CueSheet> Run(std::string_view text, std::string* error);

private:
    // Prefixes the current line number and always returns false, so callers can write return
    // Fail(...).
    bool Fail(const std::string& reason) {
        error_ = "line " + std::to_string(line_) + ": " + reason;
        return false;
    }
    bool Line(const std::vector<Token>& tokens);
    bool File(const std::vector<Token>& tokens);
    bool Track(const std::vector<Token>& tokens);
    bool Index(const std::vector<Token>& tokens);
    bool Gap(const std::vector<Token>& tokens, bool before);

    CueSheet sheet_;
    int line_ = 0;
    std::string error_;
    // Set by INDEX and cleared by TRACK; PREGAP is accepted only while it is false.
    bool seenIndexAfterPregap_ = false;
    // Per file: last index position seen, to keep positions moving forward.
    std::vector<std::uint32_t> lastFrame_;
};

bool Parser::Line(const std::vector<Token>& tokens) {
    if (tokens.empty()) return true;
    if (tokens[0].quoted) return Fail("expected a command, found quoted text");
    // Commands match in any case ("track" works), but the message for an unknown command quotes
    // the word as written, cut to 40 characters.
    const std::string command = Upper(tokens[0].text);
    if (command == "FILE") return File(tokens);
    if (command == "TRACK") return Track(tokens);
    if (command == "INDEX") return Index(tokens);
    if (command == "PREGAP") return Gap(tokens, true);
    if (command == "POSTGAP") return Gap(tokens, false);
    // These commands are accepted and dropped whatever words follow them.
    static const char* const kIgnored[] = {"REM",   "TITLE", "PERFORMER", "SONGWRITER", "CATALOG",
                                           "ISRC",  "FLAGS", "CDTEXTFILE", "ARRANGER", "COMPOSER",
                                           "MESSAGE", "DISC_ID", "UPC_EAN", "GENRE"};
    for (const char* word : kIgnored) {
        if (command == word) return true;
    }
    return Fail("unknown command \"" + tokens[0].text.substr(0, 40) + "\"");
}

bool Parser::File(const std::vector<Token>& tokens) {
    if (tokens.size() != 3) return Fail("FILE needs a file name and a type");
    if (tokens[1].text.empty()) return Fail("FILE has an empty file name");
    if (sheet_.files.size() >= kMaxCueFiles) return Fail("too many FILE entries");
    // lastFrame_ still holding UINT32_MAX means the previous FILE got no INDEX. The check only
    // runs once a TRACK exists; a second FILE before any TRACK is caught by the next line instead.
    if (!sheet_.files.empty() && lastFrame_.back() == UINT32_MAX && !sheet_.tracks.empty())
        return Fail("previous FILE has no INDEX");
    if (!sheet_.files.empty() && sheet_.tracks.empty()) return Fail("previous FILE has no TRACK");
    CueFile file;
    file.path = tokens[1].text;
    file.line = line_;
    const std::string type = Upper(tokens[2].text);
    if (type == "BINARY") {
        file.kind = FileKind::Binary;
    } else if (type == "MOTOROLA") {
        file.kind = FileKind::Motorola;
    } else if (type == "WAVE") {
        file.kind = FileKind::Wave;
    } else {
        return Fail("unsupported file type \"" + tokens[2].text.substr(0, 40) + "\" (BINARY, MOTOROLA or WAVE)");
    }
    sheet_.files.push_back(std::move(file));
    lastFrame_.push_back(UINT32_MAX);  // no INDEX in this file yet
    return true;
}

bool Parser::Track(const std::vector<Token>& tokens) {
    if (sheet_.files.empty()) return Fail("TRACK before any FILE");
    if (tokens.size() != 3) return Fail("TRACK needs a number and a mode");
    // The number is parsed first but checked only after the 99-track limit test, so a line
    // following track 99 gets the limit message even when its number is malformed.
    auto number = ParseSmallNumber(tokens[1].text, 99);
    if (!sheet_.tracks.empty() && sheet_.tracks.back().number == kMaxTracks)
        return Fail("a track after track 99: a disc holds at most 99 tracks");
    if (!number || *number < 1) return Fail("track number must be 1 to 99");
    if (!sheet_.tracks.empty()) {
        const CueTrack& previous = sheet_.tracks.back();
        // The first track may carry any number from 1 to 99; each later one must be exactly one
        // more than the one before.
        if (*number != previous.number + 1) return Fail("track numbers must follow each other");
        // Index numbers start at 0 or 1 and rise by one, so a last index of at least 1 means INDEX
        // 01 was given.
        if (previous.indexes.empty() || previous.indexes.back().number < 1)
            return Fail("track " + std::to_string(previous.number) + " has no INDEX 01");
    }
    auto mode = ParseMode(Upper(tokens[2].text));
    if (!mode) return Fail("unsupported track mode \"" + tokens[2].text.substr(0, 40) + "\"");
    CueTrack track;
    track.number = *number;
    track.mode = *mode;
    track.line = line_;
    sheet_.tracks.push_back(std::move(track));
    seenIndexAfterPregap_ = false;
    return true;
}

bool Parser::Index(const std::vector<Token>& tokens) {
    if (sheet_.tracks.empty()) return Fail("INDEX before any TRACK");
    if (tokens.size() != 3) return Fail("INDEX needs a number and a time mm:ss:ff");
    auto number = ParseSmallNumber(tokens[1].text, 99);
    if (!number) return Fail("index number must be 0 to 99");
    auto frame = ParseMsf(tokens[2].text);
    if (!frame) return Fail("bad time \"" + tokens[2].text.substr(0, 40) + "\" (mm:ss:ff)");
    CueTrack& track = sheet_.tracks.back();
    if (track.indexes.empty()) {
        if (*number > 1) return Fail("first INDEX of a track must be 00 or 01");
    } else if (*number != track.indexes.back().number + 1) {
        return Fail("index numbers must follow each other");
    }
    // An INDEX always belongs to the most recent FILE, and its time counts from the start of that
    // file.
    const std::size_t file = sheet_.files.size() - 1;
    // Times may repeat but may not go down within a file, and a new FILE starts the comparison
    // afresh.
    if (lastFrame_[file] != UINT32_MAX && *frame < lastFrame_[file]) return Fail("INDEX time goes backwards");
    lastFrame_[file] = *frame;
    CueIndex index;
    index.number = *number;
    index.file = file;
    index.frame = *frame;
    index.line = line_;
    track.indexes.push_back(index);
    seenIndexAfterPregap_ = true;
    return true;
}

// before selects PREGAP, otherwise POSTGAP. If the same gap appears twice for one track, the later
// length replaces the earlier.
bool Parser::Gap(const std::vector<Token>& tokens, bool before) {
    const char* name = before ? "PREGAP" : "POSTGAP";
    if (sheet_.tracks.empty()) return Fail(std::string(name) + " before any TRACK");
    if (tokens.size() != 2) return Fail(std::string(name) + " needs a time mm:ss:ff");
    auto frames = ParseMsf(tokens[1].text);
    if (!frames) return Fail("bad time \"" + tokens[1].text.substr(0, 40) + "\" (mm:ss:ff)");
    CueTrack& track = sheet_.tracks.back();
    if (before) {
        if (seenIndexAfterPregap_) return Fail("PREGAP must come before the track's INDEX lines");
        track.pregap = *frames;
    } else {
        if (track.indexes.empty()) return Fail("POSTGAP must come after the track's INDEX lines");
        track.postgap = *frames;
    }
    return true;
}

std::optional<CueSheet> Parser::Run(std::string_view text, std::string* error) {
    // Skips a UTF-8 byte order mark at the start of the text.
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::size_t pos = 0;
    bool ok = true;
    while (ok && pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        // A final newline ends the loop without counting an empty line after it.
        pos = end + 1;
        ++line_;
        // Lines ending in CR LF are treated like lines ending in LF.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.size() > kMaxCueLineLength) {
            ok = Fail("line too long");
            break;
        }
        if (line.find('\0') != std::string_view::npos) {
            ok = Fail("not a text line (NUL byte)");
            break;
        }
        std::vector<Token> tokens;
        std::string reason;
        if (!Tokenize(line, &tokens, &reason)) {
            ok = Fail(reason);
            break;
        }
        ok = Line(tokens);
    }
    if (ok) {
        if (sheet_.tracks.empty()) {
            error_ = "no TRACK in the sheet";
            ok = false;
        } else {
            const CueTrack& last = sheet_.tracks.back();
            if (last.indexes.empty() || last.indexes.back().number < 1) {
                // Points the message at the TRACK line of the incomplete track rather than at the
                // end of the text.
                line_ = last.line;
                ok = Fail("track " + std::to_string(last.number) + " has no INDEX 01");
            } else if (lastFrame_.back() == UINT32_MAX) {
                line_ = sheet_.files.back().line;
                ok = Fail("FILE has no INDEX");
            }
        }
    }
    if (!ok) {
        if (error) *error = error_;
        return std::nullopt;
    }
    return std::move(sheet_);
}

}  // namespace

// Only MODE1/2048 files hold the bare 2048 data bytes; every other mode stores full 2352-byte
// sectors.
std::uint32_t SectorSizeInFile(TrackMode mode) { return mode == TrackMode::Mode1_2048 ? 2048 : 2352; }

const char* TrackModeName(TrackMode mode) {
    switch (mode) {
        case TrackMode::Audio: return "AUDIO";
        case TrackMode::Mode1_2352: return "MODE1/2352";
        case TrackMode::Mode1_2048: return "MODE1/2048";
        case TrackMode::Mode2_2352: return "MODE2/2352";
    }
    // Reached only for a value outside the enumerators.
    return "?";
}

std::optional<std::uint32_t> ParseMsf(std::string_view text) {
    std::size_t first = text.find(':');
    if (first == std::string_view::npos) return std::nullopt;
    std::size_t second = text.find(':', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    auto minutes = ParseSmallNumber(text.substr(0, first), 99);
    auto seconds = ParseSmallNumber(text.substr(first + 1, second - first - 1), 59);
    auto frames = ParseSmallNumber(text.substr(second + 1), 74);
    if (!minutes || !seconds || !frames) return std::nullopt;
    // "01:02:03" gives (1 × 60 + 2) × 75 + 3 = 4653 sectors. Minutes are 0 to 99, seconds below 60
    // and frames below 75.
    return static_cast<std::uint32_t>((*minutes * 60 + *seconds) * 75 + *frames);
}

std::optional<CueSheet> ParseCueSheet(std::string_view text, std::string* error) {
    Parser parser;
    return parser.Run(text, error);
}

}  // namespace corvane
