#include "platform/ini_profile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::platform {
namespace {

constexpr std::string_view kBlanks = " \t\r\n\v\f";

std::string_view Trim(std::string_view s) {
    const auto first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(kBlanks);
    return s.substr(first, last - first + 1);
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

// One pair of matching quotes around a value is removed on read.
std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

bool ReadWholeFile(const std::string& path, std::string& out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char buf[16384];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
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

IniDocument IniDocument::Parse(std::string_view text) {
    IniDocument doc;
    std::size_t crlfCount = 0, lfCount = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        const bool hasNewline = end != std::string_view::npos;
        if (!hasNewline) end = text.size();
        std::string_view raw = text.substr(pos, end - pos);
        if (!raw.empty() && raw.back() == '\r') {
            raw.remove_suffix(1);
            ++crlfCount;
        } else if (hasNewline) {
            ++lfCount;
        }
        Line line;
        line.text = std::string(raw);
        const std::string_view t = Trim(raw);
        if (!t.empty() && t.front() == '[') {
            line.kind = Line::Kind::Section;
            const auto close = t.find(']');
            line.name = std::string(Trim(t.substr(1, close == std::string_view::npos ? t.size() - 1 : close - 1)));
        } else if (!t.empty() && t.front() != ';') {
            const auto eq = t.find('=');
            if (eq != std::string_view::npos) {
                line.kind = Line::Kind::Entry;
                line.name = std::string(Trim(t.substr(0, eq)));
                line.value = std::string(Trim(t.substr(eq + 1)));
            }
        }
        doc.lines_.push_back(std::move(line));
        doc.finalNewline_ = hasNewline;
        pos = hasNewline ? end + 1 : end;
    }
    doc.crlf_ = crlfCount > lfCount;
    if (doc.lines_.empty()) doc.finalNewline_ = true;
    return doc;
}

IniDocument IniDocument::Load(const std::string& path) {
    std::string text;
    if (!ReadWholeFile(path, text)) return {};
    return Parse(text);
}

std::optional<std::size_t> IniDocument::FindSection(std::string_view section) const {
    const std::string_view want = Trim(section);
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].kind == Line::Kind::Section && EqualNoCase(lines_[i].name, want)) return i;
    return std::nullopt;
}

std::size_t IniDocument::SectionEnd(std::size_t sectionLine) const {
    std::size_t i = sectionLine + 1;
    while (i < lines_.size() && lines_[i].kind != Line::Kind::Section) ++i;
    return i;
}

std::optional<std::size_t> IniDocument::FindEntry(std::size_t sectionLine, std::string_view key) const {
    const std::string_view want = Trim(key);
    const std::size_t end = SectionEnd(sectionLine);
    for (std::size_t i = sectionLine + 1; i < end; ++i)
        if (lines_[i].kind == Line::Kind::Entry && EqualNoCase(lines_[i].name, want)) return i;
    return std::nullopt;
}

bool IniDocument::HasSection(std::string_view section) const { return FindSection(section).has_value(); }

std::optional<std::string> IniDocument::Get(std::string_view section, std::string_view key,
                                            std::size_t bufferSize) const {
    const auto s = FindSection(section);
    if (!s) return std::nullopt;
    const auto e = FindEntry(*s, key);
    if (!e) return std::nullopt;
    std::string_view value = Unquote(lines_[*e].value);
    const std::size_t limit = bufferSize == 0 ? 0 : bufferSize - 1;
    if (value.size() > limit) value = value.substr(0, limit);
    return std::string(value);
}

int IniDocument::GetInt(std::string_view section, std::string_view key, int defaultValue) const {
    const auto v = Get(section, key);
    return v ? LeadingDecimal(*v) : defaultValue;
}

void IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
    Line entry;
    entry.kind = Line::Kind::Entry;
    entry.name = std::string(Trim(key));
    entry.value = std::string(Trim(value));
    entry.text = entry.name + "=" + std::string(value);

    const auto s = FindSection(section);
    if (!s) {
        // A new section goes at the end of the file, after one blank line when the file
        // already has content.
        if (!lines_.empty() && !Trim(lines_.back().text).empty()) lines_.push_back(Line{});
        Line header;
        header.kind = Line::Kind::Section;
        header.name = std::string(Trim(section));
        header.text = "[" + header.name + "]";
        lines_.push_back(std::move(header));
        lines_.push_back(std::move(entry));
        return;
    }
    if (const auto e = FindEntry(*s, key)) {
        // Replaced in place; the key keeps the spelling it had in the file.
        entry.name = lines_[*e].name;
        entry.text = entry.name + "=" + std::string(value);
        lines_[*e] = std::move(entry);
        return;
    }
    // Appended after the last non-blank line of the section, so blank lines that separate
    // it from the next section stay between them.
    std::size_t insertAt = SectionEnd(*s);
    while (insertAt > *s + 1 && Trim(lines_[insertAt - 1].text).empty()) --insertAt;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(entry));
}

std::string IniDocument::Serialize() const {
    const char* eol = crlf_ ? "\r\n" : "\n";
    std::string out;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        out += lines_[i].text;
        if (i + 1 < lines_.size() || finalNewline_) out += eol;
    }
    return out;
}

bool IniDocument::Store(const std::string& path, unsigned mode, bool forceMode) const {
    struct stat st{};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && ::access(path.c_str(), W_OK) != 0) return false;
    const std::string tmp = path + ".tmp-XXXXXX";
    std::string name = tmp;
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return false;
    ::fchmod(fd, (exists && !forceMode) ? (st.st_mode & 07777) : mode);
    const std::string text = Serialize();
    std::size_t done = 0;
    bool ok = true;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) { ok = false; break; }
        done += static_cast<std::size_t>(n);
    }
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = ::rename(name.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(name.c_str());
    return ok;
}

std::string GetProfileString(const std::string& path, std::string_view section, std::string_view key,
                             std::string_view defaultValue, std::size_t bufferSize) {
    const auto v = IniDocument::Load(path).Get(section, key, bufferSize);
    if (v) return *v;
    std::string d(Trim(defaultValue));
    if (bufferSize == 0) return {};
    if (d.size() > bufferSize - 1) d.resize(bufferSize - 1);
    return d;
}

int GetProfileInt(const std::string& path, std::string_view section, std::string_view key, int defaultValue) {
    return IniDocument::Load(path).GetInt(section, key, defaultValue);
}

bool WriteProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value, unsigned newFileMode) {
    IniDocument doc = IniDocument::Load(path);
    doc.Set(section, key, value);
    return doc.Store(path, newFileMode);
}

}  // namespace velmora::platform
