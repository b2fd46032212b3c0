#include "pipeline/output_naming.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>
#include <vector>

#include "app/settings.h"
#include "pipeline/log_store.h"
#include "platform/files.h"
#include "platform/text_trim.h"
#include "resources/string_table.h"

namespace velmora {
namespace {

// The longest file name (one path component) the file systems take, in bytes.
constexpr std::size_t kNameMax = 255;

constexpr std::array<char, 10> kIllegalChars{'*', ':', '?', '"', '|', '/', '\\', '<', '>', ' '};
constexpr std::array<std::string_view, 5> kVariables{"<artist>", "<album>", "<title>", "<number>",
                                                     "<year>"};

// One left-to-right pass: every `from` becomes `to`; inserted text is not searched again.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (true) {
        const std::size_t hit = text.find(from, pos);
        if (hit == std::string_view::npos) break;
        out.append(text, pos, hit - pos);
        out.append(to);
        pos = hit + from.size();
    }
    out.append(text, pos);
    return out;
}

void RemoveNuls(std::string& text) { text.erase(std::remove(text.begin(), text.end(), '\0'), text.end()); }

using platform::IsBlank;
using platform::IsSlash;
using platform::TrimTrailing;

// Bytes of the control character at text[at] (C0, DEL, or C1 written in UTF-8), 0 if none.
// They would reach a terminal as escape sequences when the name is listed.
std::size_t ControlCharBytes(std::string_view text, std::size_t at) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c < 0x20 || c == 0x7F) return 1;
    if (c == 0xC2 && at + 1 < text.size() && (static_cast<unsigned char>(text[at + 1]) & 0xE0) == 0x80) return 2;
    return 0;
}

// The blank's pass: blanks and control characters alike become its replacement.
std::string ReplaceBlanks(std::string_view text, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t control = ControlCharBytes(text, i);
        if (text[i] == ' ' || control) {
            out.append(to);
            i += control ? control : 1;
        } else {
            out += text[i++];
        }
    }
    return out;
}

// Cuts `text` to at most `limit` bytes without splitting a UTF-8 character: a cut that
// falls on a continuation byte moves back to the start of that character.
void CutToBytes(std::string& text, std::size_t limit) {
    if (text.size() <= limit) return;
    std::size_t cut = limit;
    for (int i = 0; i < 3 && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80; ++i) --cut;
    text.resize(cut);
}

// A file name that fits: the text before `extension` is cut, the extension stays.
void FitName(std::string& name, std::string_view extension) {
    if (name.size() <= kNameMax) return;
    const bool hasExtension = !extension.empty() && name.ends_with(extension);
    std::string stem = hasExtension ? name.substr(0, name.size() - extension.size()) : name;
    CutToBytes(stem, kNameMax - (hasExtension ? extension.size() : 0));
    name = stem + (hasExtension ? std::string(extension) : std::string());
}

bool OnlyDots(std::string_view text) {
    return !text.empty() && text.find_first_not_of('.') == std::string_view::npos;
}

bool HasVariable(std::string_view text) {
    return std::any_of(kVariables.begin(), kVariables.end(),
                       [&](std::string_view v) { return text.find(v) != std::string_view::npos; });
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t hit = text.find(separator, start);
        parts.push_back(text.substr(start, hit == std::string::npos ? std::string::npos : hit - start));
        if (hit == std::string::npos) break;
        start = hit + 1;
    }
    return parts;
}

// Values come from disc information that anyone can edit or download. A value that turns a
// path component into "." or ".." (or only dots) would climb out of the output folder or
// land in it under a hidden name, and an empty one would silently drop a folder level.
// Such a component keeps its characters but its leading dot is replaced by the replacement
// text of '?' (the character a file name could not hold either); an empty one becomes that
// text. Components written literally in the rule are the user's own and stay untouched.
std::string HarmlessText() {
    const std::string& r = Settings().ReplaceStr[2];
    if (r.empty() || OnlyDots(r) || r.find('/') != std::string::npos || r.find('\0') != std::string::npos)
        return "#";
    return r;
}

void MakeHarmless(std::string& component) {
    if (component.empty()) {
        component = HarmlessText();
    } else if (OnlyDots(component)) {
        component.replace(0, 1, HarmlessText());
    }
}

}  // namespace

void ReplaceIllegalChars(std::string& text) {
    const AppSettings& s = Settings();
    for (std::size_t i = 0; i < kIllegalChars.size(); ++i) {
        if (kIllegalChars[i] == ' ') {
            text = ReplaceBlanks(text, s.ReplaceStr[i]);
            continue;
        }
        const char from[2] = {kIllegalChars[i], '\0'};
        text = ReplaceAll(text, std::string_view(from, 1), s.ReplaceStr[i]);
    }
}

std::string TrimmedFolder(const std::string& folder) {
    std::string text = folder;
    RemoveNuls(text);
    text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), IsBlank));
    // Blanks and separators in any mix: "Music/ " and "Music /" both mean "Music".
    TrimTrailing(text, [](char c) { return IsBlank(c) || IsSlash(c); });
    return text;
}

std::string FittedFileName(std::string name, std::string_view extension) {
    FitName(name, extension);
    return name;
}

std::string BuildOutputPath(const RipTrack& track, const std::string& extension,
                            const std::string& folder) {
    const TrackInfo& info = track.Info;
    std::string artist = info.Artist.empty() ? "Artist" : info.Artist;
    std::string album = info.Album.empty() ? "Album" : info.Album;
    std::string title = track.Title;
    std::string year = info.Year.empty() ? "Year" : info.Year;
    for (std::string* value : {&artist, &album, &title, &year}) {
        RemoveNuls(*value);
        ReplaceIllegalChars(*value);
    }
    char number[16];
    std::snprintf(number, sizeof number, "%02d", track.TrackIndex + 1);
    const std::array<std::string_view, 5> values{artist, album, title, number, year};

    // Both separators of the rule make a sub-folder. Each component is expanded on its own:
    // the variables hold no separator, so this gives the same text as expanding the whole
    // rule, and it tells which components the values made.
    std::string rule = Settings().NamingRule;
    RemoveNuls(rule);
    std::replace(rule.begin(), rule.end(), '\\', '/');
    std::vector<std::string> ruleParts = Split(rule, '/');

    std::string name;
    for (std::size_t i = 0; i < ruleParts.size(); ++i) {
        std::string part = ruleParts[i];
        const bool madeByValues = HasVariable(part);
        for (std::size_t v = 0; v < kVariables.size(); ++v) part = ReplaceAll(part, kVariables[v], values[v]);
        const bool last = i + 1 == ruleParts.size();
        if (last) part += extension;
        // A replacement text may itself hold '/', so check every piece it makes. A long
        // title must not make a name the file system refuses.
        std::vector<std::string> pieces = madeByValues ? Split(part, '/') : std::vector<std::string>{part};
        part.clear();
        for (std::size_t p = 0; p < pieces.size(); ++p) {
            if (madeByValues) MakeHarmless(pieces[p]);
            FitName(pieces[p], last && p + 1 == pieces.size() ? std::string_view(extension) : std::string_view());
            if (p) part += '/';
            part += pieces[p];
        }
        if (i) name += '/';
        name += part;
    }

    std::string path = TrimmedFolder(folder) + "/" + name;

    const std::size_t lastSlash = path.rfind('/');
    if (lastSlash != std::string::npos && lastSlash != 0) {
        platform::CreateDirectoryPath(path.substr(0, lastSlash + 1));
    }
    return path;
}

std::optional<std::uint64_t> QueryFreeSpace(const std::string& folder) {
    return platform::FreeBytesAvailable(folder);
}

GeneralPageCheck CheckGeneralPage(const std::string& folderText, const std::string& ruleText) {
    GeneralPageCheck result;

    const std::string folder = TrimmedFolder(folderText) + '/';
    result.folder = folder;

    std::string rule = ruleText;
    if (rule.empty()) {
        rule = "<title>";
    } else if (!HasVariable(rule)) {
        result.rule = rule;
        result.message = res::LoadString(res::kNamingRuleNeedsVariable);
        result.focusRuleBox = true;
        return result;
    }
    result.rule = rule;

    if (!platform::CreateDirectoryPath(folder)) {
        result.message = detail::FormatText(res::LoadString(res::kCannotCreateDirectory), folder.c_str());
        return result;
    }

    Settings().OutputFolder = folder;
    CurrentOutputFolder() = folder;
    Settings().NamingRule = rule;
    result.ok = true;
    return result;
}

}  // namespace velmora
