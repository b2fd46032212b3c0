#pragma once
// The program's log: text lines kept in memory for the run of the program, in the order
// they arrived. Lines are never edited; the store is emptied by the log dialog's Clear
// button and when the main window goes away. It is used from one thread (the main
// window's); workers hand their lines over instead of touching it.
#include <string>
#include <type_traits>
#include <vector>

namespace velmora {

class LogStore {
public:
    void Append(std::string line) { lines_.push_back(std::move(line)); }
    const std::vector<std::string>& Lines() const { return lines_; }
    void Clear() { lines_.clear(); }

private:
    std::vector<std::string> lines_;
};

// The one store of the process.
LogStore& Log();

namespace detail {
// printf-style formatting into a string; `format` comes from the string table.
std::string FormatText(const char* format, ...);

inline const char* FormatArg(const std::string& s) { return s.c_str(); }
inline const char* FormatArg(const char* s) { return s ? s : ""; }
template <typename T>
    requires std::is_arithmetic_v<T>
T FormatArg(T value) {
    return value;
}
}  // namespace detail

// A log line from a string-table format whose first %s is the local time
// ("%Y-%m-%d %H:%M:%S"); the remaining conversions take `args` in order. Works for
// both families: "(%s) ..." texts and "[%s] ..." texts.
std::string LogTimeText();
template <typename... Args>
std::string StampedLine(const char* format, const Args&... args) {
    const std::string time = LogTimeText();
    return detail::FormatText(format, time.c_str(), detail::FormatArg(args)...);
}

}  // namespace velmora
