// velmora-cli config: the settings as the program loads them.
#include <cstdio>
#include <string>
#include <vector>

#include "app/settings.h"
#include "cli/cli_command.h"
#include "platform/files.h"

namespace velmora::cli {
namespace {

// Sections in the order a new file gets them; keys inside each stay in save order.
std::vector<std::string> SectionOrder(const std::vector<SettingEntry>& entries) {
    // A section is listed once, where it first appears. Entries in sections A, B, A give the order
    // A, B.
    std::vector<std::string> order;
    for (const SettingEntry& e : entries) {
        bool seen = false;
        for (const auto& s : order) seen = seen || s == e.section;
        if (!seen) order.push_back(e.section);
    }
    return order;
}

void PrintIni(const std::vector<SettingEntry>& entries) {
    const auto order = SectionOrder(entries);
    for (std::size_t i = 0; i < order.size(); ++i) {
        // A blank line goes before every section header except the first.
        std::printf("%s[%s]\n", i ? "\n" : "", order[i].c_str());
        for (const SettingEntry& e : entries)
            if (order[i] == e.section) std::printf("%s=%s\n", e.key, e.value.c_str());
    }
}

// Entries marked as numbers are printed bare, and all others as JSON strings.
void PrintJson(const std::vector<SettingEntry>& entries) {
    const auto order = SectionOrder(entries);
    std::printf("{\n");
    for (const auto& section : order) {
        std::printf("  %s: {", JsonString(section).c_str());
        const char* sep = "\n";
        for (const SettingEntry& e : entries) {
            if (section != e.section) continue;
            std::printf("%s    %s: %s", sep, JsonString(e.key).c_str(),
                        e.number ? e.value.c_str() : JsonString(e.value).c_str());
            sep = ",\n";
        }
        // Every section object is followed by a comma, because the Derived object always comes
        // after it as the last member.
        std::printf("\n  },\n");
    }
    // Derived holds two computed folders, not settings.
    std::printf("  \"Derived\": {\n    \"ProgramFolder\": %s,\n    \"CurrentOutputFolder\": %s\n  }\n}\n",
                JsonString(platform::ProgramFolder()).c_str(), JsonString(CurrentOutputFolder()).c_str());
}

int RunConfig(const std::vector<std::string>& args) {
    bool json = false, save = false;
    for (const auto& a : args) {
        if (a == "--json") json = true;
        else if (a == "--save") save = true;
        else return UsageError("config", "unknown option '" + a + "'");
    }
    // The program folder is created first. If that fails, the command exits 1 before reading any
    // settings.
    if (!platform::EnsureProgramFolder()) {
        std::fprintf(stderr, "velmora-cli: cannot create the program folder %s\n", platform::ProgramFolder().c_str());
        return kExitFailed;
    }
    LoadSettings();
    const auto entries = SettingsInSaveOrder();
    if (json) PrintJson(entries);
    else PrintIni(entries);
    // Saving comes after printing, so the settings are shown even when the write fails.
    if (save && !SaveSettings()) {
        std::fprintf(stderr, "velmora-cli: cannot write %s\n", SettingsPath().c_str());
        return kExitFailed;
    }
    return kExitOk;
}

const bool registered = RegisterCommand(
    {"config", "config [--json] [--save]",
     "print the effective settings (INI text in save order, or JSON); --save writes Settings.ini back",
     RunConfig});

}  // namespace
}  // namespace velmora::cli
