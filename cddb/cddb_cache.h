#pragma once
// The control's local cache: answers of the server kept as files in a sub-folder of its
// own inside the folder the user chose, so that emptying it never touches anything else.
#include <cstdint>
#include <optional>
#include <string>

namespace velmora::cddb {

class CddbCache {
public:
    // The sub-folder the cache writes into.
    static constexpr const char* kSubFolder = "velmora-cddb";

    void SetFolder(const std::string& folder) { folder_ = folder; }
    const std::string& Folder() const { return folder_; }

    // Keys name the answer: a query by its TOC text, a read by category and disc id.
    static std::string QueryKey(const std::string& tocText);
    static std::string ReadKey(const std::string& category, std::uint32_t discId);
    static std::string CategoriesKey() { return "lscat"; }

    // An answer kept longer than this is not served any more.
    static constexpr int kMaxAgeDays = 30;

    // The kept answer; none when there is none or it is older than kMaxAgeDays.
    std::optional<std::string> Get(const std::string& key) const;
    bool Put(const std::string& key, const std::string& answer) const;
    // Removes the files the cache wrote (and its sub-folder when empty); the count removed.
    int Clear() const;

private:
    std::string PathOf(const std::string& key) const;
    std::string folder_;
};

}  // namespace velmora::cddb
