/*
 * Provides the process's single log store, created on first use, the local-time text that stamps
 * log lines, and printf-style formatting into a string.
 */
#include "pipeline/log_store.h"

#include <cstdarg>
#include <cstdio>

#include "platform/clock.h"

namespace velmora {

LogStore& Log() {
    static LogStore store;
    return store;
}

std::string LogTimeText() { return platform::LocalTimeText(); }

namespace detail {

std::string FormatText(const char* format, ...) {
    if (!format) return {};
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    // The first pass only measures and consumes `args`, so the copy serves the second pass.
    const int needed = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string out;
    // A formatting error or an empty result gives an empty string.
    if (needed > 0) {
        out.resize(static_cast<std::size_t>(needed) + 1);
        std::vsnprintf(out.data(), out.size(), format, again);
        out.resize(static_cast<std::size_t>(needed));
    }
    va_end(again);
    return out;
}

}  // namespace detail
}  // namespace velmora
