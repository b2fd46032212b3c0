#pragma once
// Media arrival and removal notices: a thread per subscription watches the drives
// folder and reports every drive whose disc came or went.
#include <filesystem>
#include <map>
#include <string>

namespace corvane {

using MediaCallback = void (*)(char letter, int arrived, void* user);

// Which disc each drive holds now: letter → disc id (drives without a disc are absent).
std::map<char, std::string> SnapshotDiscs(const std::filesystem::path& drives);

// Returns a subscription id (> 0), or 0 when the drives folder cannot be watched.
int SubscribeMediaNotices(const std::filesystem::path& drives, MediaCallback callback, void* user);
// Stops the subscription's thread; no callback runs after it returns (unless called
// from that callback itself, which ends the thread once the callback returns).
void UnsubscribeMediaNotices(int id);

}  // namespace corvane
