#include "platform/ini_profile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <string>
#include <utility>

#include "platform/atomic_file.h"
#include "platform/file_handle.h"

namespace velmora::platform {
namespace {

constexpr std::string_view kBlanks = " \t\r\n\v\f";

std::atomic<std::uint64_t> g_filesRead{0};
std::atomic<std::uint64_t> g_linesIndexed{0};

std::string_view Trim(std::string_view s) {
    const auto first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(kBlanks);
    return s.substr(first, last - first + 1);
}

// Sections and keys match without regard to case (ASCII letters only, as the bytes of
// other characters are not letters of any one code page).
std::string Fold(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

// One pair of matching quotes around a value is removed on read.
std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

bool IsBlankOrQuote(char c) { return kBlanks.find(c) != std::string_view::npos || c == '"' || c == '\''; }

// The text written after "key=": Get trims and unquotes, so a value whose ends would be
// taken away is wrapped in one pair of quotes; a line break would end the entry and
// turn the rest of the value into lines of their own.
std::string StoredValue(std::string_view value) {
    std::string out;
    out.reserve(value.size() + 2);
    for (char c : value) out += (c == '\r' || c == '\n') ? ' ' : c;
    if (!out.empty() && (IsBlankOrQuote(out.front()) || IsBlankOrQuote(out.back()))) out = '"' + out + '"';
    return out;
}

std::uint32_t Offset(std::string_view part, std::string_view whole) {
    return static_cast<std::uint32_t>(part.data() - whole.data());
}

}  // namespace

int LeadingDecimal(std::string_view text) {
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
        // Like a 32-bit accumulator that stops growing: absurd values stay large, never wrap
        // into negatives.
        if (value > INT_MAX) return INT_MAX;
    }
    return static_cast<int>(value);
}

std::string_view CutOnCharacter(std::string_view text, std::size_t limit) {
    auto continuation = [&](std::size_t i) { return (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80; };
    if (text.size() <= limit || !continuation(limit)) return text.substr(0, limit);
    // The cut falls inside a character: step back to its lead byte (at most three bytes
    // back) and end before it. Bytes that are not UTF-8 at all are cut where they are.
    std::size_t start = limit;
    while (start > 0 && limit - start < 3 && continuation(start)) --start;
    return text.substr(0, static_cast<unsigned char>(text[start]) >= 0xC0 ? start : limit);
}

IniWork IniWorkDone() { return {g_filesRead.load(), g_linesIndexed.load()}; }

void IniDocument::AddLine(Line line) {
    if (line.kind == Line::Kind::Section) {
        blocks_.emplace_back();
        sections_.try_emplace(Fold(line.Name()), blocks_.size() - 1);
    } else if (blocks_.empty()) {
        blocks_.emplace_back();  // lines before the first section
    }
    blocks_.back().lines.push_back(std::move(line));
}

IniDocument IniDocument::Parse(std::string_view text) {
    IniDocument doc;
    std::size_t crlfCount = 0, lfCount = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        const bool hasNewline = end != std::string_view::npos;
        if (!hasNewline) end = text.size();
        std::string_view raw = text.substr(pos, end - pos);
        // Only a CR that ends a line is part of the line ending; a last line without a
        // line feed keeps its bytes.
        if (hasNewline && !raw.empty() && raw.back() == '\r') {
            raw.remove_suffix(1);
            ++crlfCount;
        } else if (hasNewline) {
            ++lfCount;
        }
        Line line;
        const std::string_view t = Trim(raw);
        if (!t.empty() && t.front() == '[') {
            line.kind = Line::Kind::Section;
            const auto close = t.find(']');
            const std::string_view name = Trim(t.substr(1, close == std::string_view::npos ? t.size() - 1 : close - 1));
            line.nameBegin = name.empty() ? 0 : Offset(name, raw);
            line.nameSize = static_cast<std::uint32_t>(name.size());
        } else if (!t.empty() && t.front() != ';') {
            const auto eq = t.find('=');
            if (eq != std::string_view::npos) {
                line.kind = Line::Kind::Entry;
                const std::string_view name = Trim(t.substr(0, eq));
                const std::string_view value = Trim(t.substr(eq + 1));
                line.nameBegin = name.empty() ? 0 : Offset(name, raw);
                line.nameSize = static_cast<std::uint32_t>(name.size());
                line.valueBegin = value.empty() ? 0 : Offset(value, raw);
                line.valueSize = static_cast<std::uint32_t>(value.size());
            }
        }
        line.text = std::string(raw);
        doc.AddLine(std::move(line));
        doc.finalNewline_ = hasNewline;
        pos = hasNewline ? end + 1 : end;
    }
    doc.crlf_ = crlfCount > lfCount;
    if (doc.blocks_.empty()) doc.finalNewline_ = true;
    return doc;
}

IniDocument IniDocument::Load(const std::string& path, LoadResult* result) {
    LoadResult outcome = LoadResult::Unreadable;
    IniDocument doc;
    File file;
    std::string text;
    if (file.OpenRegularForReading(path) && file.ReadToEnd(text, kMaxFileSize)) {
        g_filesRead.fetch_add(1, std::memory_order_relaxed);
        doc = Parse(text);
        outcome = LoadResult::Read;
    } else if (file.LastError() == ENOENT) {
        outcome = LoadResult::Missing;
    }
    if (result) *result = outcome;
    return doc;
}

std::optional<IniDocument> IniDocument::LoadForUpdate(const std::string& path) {
    LoadResult loaded;
    IniDocument doc = Load(path, &loaded);
    if (loaded == LoadResult::Unreadable) return std::nullopt;
    return doc;
}

void IniDocument::IndexKeys(const Block& block) {
    if (block.indexed) return;
    // The header is line 0; the first of equal keys wins.
    for (std::size_t i = 1; i < block.lines.size(); ++i)
        if (block.lines[i].kind == Line::Kind::Entry) block.keys.try_emplace(Fold(block.lines[i].Name()), i);
    block.indexed = true;
    g_linesIndexed.fetch_add(block.lines.size(), std::memory_order_relaxed);
}

const IniDocument::Block* IniDocument::FindSection(std::string_view section) const {
    const auto it = sections_.find(Fold(Trim(section)));
    return it == sections_.end() ? nullptr : &blocks_[it->second];
}

IniDocument::Block* IniDocument::FindSection(std::string_view section) {
    return const_cast<Block*>(std::as_const(*this).FindSection(section));
}

const IniDocument::Line* IniDocument::FindEntry(const Block& block, std::string_view key) {
    IndexKeys(block);
    const auto it = block.keys.find(Fold(Trim(key)));
    return it == block.keys.end() ? nullptr : &block.lines[it->second];
}

bool IniDocument::HasSection(std::string_view section) const { return FindSection(section) != nullptr; }

std::optional<std::string> IniDocument::Get(std::string_view section, std::string_view key,
                                            std::size_t bufferSize) const {
    const Block* block = FindSection(section);
    if (!block) return std::nullopt;
    const Line* entry = FindEntry(*block, key);
    if (!entry) return std::nullopt;
    const std::size_t limit = bufferSize == 0 ? 0 : bufferSize - 1;
    return std::string(CutOnCharacter(Unquote(entry->Value()), limit));
}

int IniDocument::GetInt(std::string_view section, std::string_view key, int defaultValue) const {
    const auto v = Get(section, key);
    return v ? LeadingDecimal(*v) : defaultValue;
}

bool IniDocument::LastLineBlank() const {
    return blocks_.empty() || Trim(blocks_.back().lines.back().text).empty();
}

void IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
    const std::string stored = StoredValue(value);
    auto makeEntry = [&](std::string_view name) {
        Line entry;
        entry.kind = Line::Kind::Entry;
        entry.text.reserve(name.size() + 1 + stored.size());
        entry.text.append(name).append("=").append(stored);
        entry.nameSize = static_cast<std::uint32_t>(name.size());
        const std::string_view v = Trim(stored);
        entry.valueBegin = v.empty() ? 0 : static_cast<std::uint32_t>(name.size() + 1 + (v.data() - stored.data()));
        entry.valueSize = static_cast<std::uint32_t>(v.size());
        return entry;
    };

    Block* block = FindSection(section);
    if (!block) {
        // A new section goes at the end of the file, after one blank line when the file
        // already has content.
        if (!LastLineBlank()) blocks_.back().lines.emplace_back();
        Line header;
        header.kind = Line::Kind::Section;
        const std::string_view name = Trim(section);
        header.text = "[" + std::string(name) + "]";
        header.nameBegin = 1;
        header.nameSize = static_cast<std::uint32_t>(name.size());
        AddLine(std::move(header));
        block = &blocks_.back();
        block->indexed = true;  // no keys yet; the one added below is indexed as it goes in
    }
    IndexKeys(*block);
    const std::string folded = Fold(Trim(key));
    if (const auto it = block->keys.find(folded); it != block->keys.end()) {
        // Replaced in place; the key keeps the spelling it had in the file.
        Line& line = block->lines[it->second];
        line = makeEntry(std::string(line.Name()));
        return;
    }
    // Appended after the last non-blank line of the section, so blank lines that separate
    // it from the next section stay between them. Only those blank lines move, so the
    // key index stays right.
    std::size_t insertAt = block->lines.size();
    while (insertAt > 1 && Trim(block->lines[insertAt - 1].text).empty()) --insertAt;
    block->lines.insert(block->lines.begin() + static_cast<std::ptrdiff_t>(insertAt), makeEntry(Trim(key)));
    block->keys.emplace(folded, insertAt);
}

std::string IniDocument::Serialize() const {
    const std::string_view eol = crlf_ ? "\r\n" : "\n";
    std::size_t lineCount = 0;
    std::size_t size = 0;
    for (const Block& block : blocks_) {
        lineCount += block.lines.size();
        for (const Line& line : block.lines) size += line.text.size() + eol.size();
    }
    std::string out;
    out.reserve(size);
    std::size_t written = 0;
    for (const Block& block : blocks_) {
        for (const Line& line : block.lines) {
            out += line.text;
            if (++written < lineCount || finalNewline_) out += eol;
        }
    }
    return out;
}

bool IniDocument::Store(const std::string& path, unsigned mode, bool forceMode) const {
    return ReplaceFileAtomically(path, Serialize(), ReplaceOptions{mode, forceMode});
}

std::string GetProfileString(const std::string& path, std::string_view section, std::string_view key,
                             std::string_view defaultValue, std::size_t bufferSize) {
    const auto v = IniDocument::Load(path).Get(section, key, bufferSize);
    if (v) return *v;
    if (bufferSize == 0) return {};
    return std::string(CutOnCharacter(Trim(defaultValue), bufferSize - 1));
}

int GetProfileInt(const std::string& path, std::string_view section, std::string_view key, int defaultValue) {
    return IniDocument::Load(path).GetInt(section, key, defaultValue);
}

bool WriteProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value, unsigned newFileMode) {
    auto doc = IniDocument::LoadForUpdate(path);
    if (!doc) return false;
    doc->Set(section, key, value);
    return doc->Store(path, newFileMode);
}

}  // namespace velmora::platform
