/*
 * Keeps the main window's handle in an atomic, so worker threads can read it, and hands log lines
 * to that window.
 */
#include "pipeline/job_messages.h"

#include <atomic>

namespace velmora {
namespace {

std::atomic<platform::WindowHandle> g_mainWindow{0};

}  // namespace

platform::WindowHandle MainWindowHandle() { return g_mainWindow.load(); }
void SetMainWindowHandle(platform::WindowHandle handle) { g_mainWindow.store(handle); }

void AppendLogLine(const std::string& line) {
    platform::SendMessage(MainWindowHandle(), msg::kLogLine, reinterpret_cast<platform::WParam>(line.c_str()), 0);
}

}  // namespace velmora
