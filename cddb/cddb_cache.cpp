#include "cddb/cddb_cache.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>

#include "cddb/cddb_protocol.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/text_trim.h"

namespace velmora::cddb {
namespace {

constexpr const char* kSuffix = ".cddb";

// Only these characters reach a file name; a category from a server is checked by it.
bool SafeName(const std::string& name) {
    if (name.empty() || name.size() > 48) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
    return true;
}

}  // namespace

std::string CddbCache::QueryKey(const std::string& tocText) {
    const QByteArray hash = QCryptographicHash::hash(QByteArray::fromStdString(tocText), QCryptographicHash::Sha1);
    return "query-" + hash.toHex().left(16).toStdString();
}

std::string CddbCache::ReadKey(const std::string& category, std::uint32_t discId) {
    return "read-" + category + "-" + DiscIdText(discId);
}

std::string CddbCache::PathOf(const std::string& key) const {
    if (folder_.empty() || !SafeName(key)) return {};
    std::string base = folder_;
    platform::TrimTrailing(base, platform::IsSlashOrBackslash, 1);
    return base + "/" + kSubFolder + "/" + key + kSuffix;
}

std::optional<std::string> CddbCache::Get(const std::string& key) const {
    const std::string path = PathOf(key);
    if (path.empty()) return std::nullopt;
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // Records change on the server; an old answer is asked for again (and then replaced).
    const QDateTime written = file.fileTime(QFileDevice::FileModificationTime);
    if (!written.isValid() || written.addDays(kMaxAgeDays) < QDateTime::currentDateTimeUtc()) return std::nullopt;
    // A cached answer is held to the same bound as one from the network.
    const QByteArray data = file.read(static_cast<qint64>(kMaxAnswerBytes) + 1);
    if (data.size() > static_cast<qsizetype>(kMaxAnswerBytes)) return std::nullopt;
    return data.toStdString();
}

bool CddbCache::Put(const std::string& key, const std::string& answer) const {
    const std::string path = PathOf(key);
    if (path.empty() || answer.size() > kMaxAnswerBytes) return false;
    if (!platform::CreateDirectoryPath(path.substr(0, path.rfind('/')))) return false;
    return platform::ReplaceFileAtomically(path, answer);
}

int CddbCache::Clear() const {
    if (folder_.empty()) return 0;
    QDir dir(QString::fromStdString(folder_));
    if (!dir.cd(QString::fromLatin1(kSubFolder))) return 0;
    int removed = 0;
    // Only regular files with the cache's own suffix go; anything else in the sub-folder
    // (and the folder the user chose) stays.
    const QStringList names = dir.entryList({QStringLiteral("*.cddb")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QString& name : names) {
        if (!SafeName(name.chopped(5).toStdString())) continue;
        removed += dir.remove(name) ? 1 : 0;
    }
    const QString self = dir.absolutePath();
    dir.cdUp();
    dir.rmdir(QFileInfo(self).fileName());  // only when empty
    return removed;
}

}  // namespace velmora::cddb
