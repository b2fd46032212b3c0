/*
 * Puts a disc image into a virtual drive by running the driver's helper program from the
 * executable's folder, and turns desktop arguments into local paths or real drive letters.
 * InsertDiscImage checks the file and asks the helper for its drive list as JSON. It takes the
 * first listed drive whose image is null; otherwise it picks a free letter and adds a drive before
 * inserting. Every helper call goes through RunDriveCommand, which waits a bounded time and turns
 * the exit status and standard error into a CommandResult. A drive added for the image is removed
 * again if the insertion fails.
 */
#include "app/disc_images.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/system_info.h"

namespace velmora {
namespace {

// The driver's command answers at once (it writes a few small files); a command that hangs
// is given up rather than holding the caller.
constexpr int kCommandTimeoutMs = 15000;

// Outcome of one helper run. ok is set only for a normal exit with code 0; out is standard output;
// error is the trimmed standard error, or a fallback message meant for the user.
struct CommandResult {
    bool ok = false;
    std::string out;
    std::string error;
};

// Starts the helper with the given arguments and waits up to 15 seconds for it to start and 15
// more for it to finish, so one run may take up to 30 seconds.
CommandResult RunDriveCommand(const QStringList& arguments) {
    CommandResult result;
    const QString program = QString::fromStdString(platform::ExecutableFolder() + "corvane-drive");
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(kCommandTimeoutMs)) {
        result.error = "cannot run " + program.toStdString();
        return result;
    }
    // A helper that does not finish in time is killed and then waited on again, so it does not
    // outlive this call.
    if (!process.waitForFinished(kCommandTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        result.error = "corvane-drive did not answer";
        return result;
    }
    result.out = process.readAllStandardOutput().toStdString();
    result.error = process.readAllStandardError().trimmed().toStdString();
    result.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    // A helper that fails without writing to standard error still gets a message, because callers
    // hand error straight to the user.
    if (!result.ok && result.error.empty()) result.error = "corvane-drive failed";
    return result;
}

// A virtual drive without a disc, or 0.
char EmptyVirtualDrive(const std::string& listing) {
    // A listing that is not a JSON array parses to an empty array, so the loop finds nothing and 0
    // is returned. Entries whose letter is not exactly one character are skipped.
    const QJsonArray drives = QJsonDocument::fromJson(QByteArray::fromStdString(listing)).array();
    for (const QJsonValue& drive : drives) {
        const QJsonObject d = drive.toObject();
        const QString letter = d.value(QStringLiteral("letter")).toString();
        // Only an image that is JSON null counts as empty. A missing image key reads as undefined,
        // which is not null, so such a drive is passed over.
        if (letter.size() == 1 && d.value(QStringLiteral("image")).isNull()) return letter.at(0).toLatin1();
    }
    return 0;
}

// The first letter no listed drive (real or virtual) goes by, or 0 when the list is full.
char FreeDriveLetter() {
    const std::vector<platform::CdromDrive> drives = platform::ListCdromDrives();
    // Gives up at once when the drive list has reached its maximum size, even if a letter in the
    // range is unused.
    if (static_cast<int>(drives.size()) >= platform::kMaxListedDrives) return 0;
    for (char letter = platform::kFirstDriveLetter; letter <= platform::kLastDriveLetter; ++letter) {
        const bool used = std::any_of(drives.begin(), drives.end(), [&](const auto& d) { return d.letter == letter; });
        // A letter is skipped when a listed drive uses it and also when the driver's folder for
        // that letter exists.
        if (!used && !platform::DirectoryExists(platform::CorvaneDriveFolder(letter))) return letter;
    }
    return 0;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

// Matches only a name longer than the extension, so a bare ".cue" is not an image. The lowered
// copy lets "TRACK.WAV" match ".wav".
bool IsDiscImageName(const std::string& path) {
    const std::string name = Lower(path);
    for (const char* extension : {".cue", ".bin", ".wav"}) {
        const std::size_t n = std::char_traits<char>::length(extension);
        if (name.size() > n && name.compare(name.size() - n, n, extension) == 0) return true;
    }
    return false;
}

ImageInsertion InsertDiscImage(const std::string& imagePath) {
    ImageInsertion result;
    if (!platform::FileExists(imagePath)) {
        result.error = "There is no disc image " + imagePath + ".";
        return result;
    }
    // If the listing fails, letter stays 0 and the code goes on to add a new drive instead of
    // giving up.
    const CommandResult listing = RunDriveCommand({QStringLiteral("list"), QStringLiteral("--json")});
    char letter = listing.ok ? EmptyVirtualDrive(listing.out) : 0;
    if (letter == 0) {
        letter = FreeDriveLetter();
        if (letter == 0) {
            result.error = "Every drive letter is taken; eject an image from a virtual drive first.";
            return result;
        }
        // Adds a drive under the free letter with fixed vendor and product strings. On failure the
        // helper's own message is returned.
        const CommandResult add = RunDriveCommand({QStringLiteral("add"), QString(QChar::fromLatin1(letter)),
                                                   QStringLiteral("--vendor"), QStringLiteral("VELMORA"),
                                                   QStringLiteral("--product"), QStringLiteral("DISC IMAGE")});
        if (!add.ok) {
            result.error = add.error;
            return result;
        }
        result.added = true;
    }
    const CommandResult insert =
        RunDriveCommand({QStringLiteral("insert"), QString(QChar::fromLatin1(letter)), QString::fromStdString(imagePath)});
    // After a failed insert, a drive made by this call is removed and added is reset, so the
    // result never reports a drive that is gone. The removal's own outcome is not checked.
    if (!insert.ok) {
        // A drive made for this image and left empty would only be in the way.
        if (result.added) RunDriveCommand({QStringLiteral("remove"), QString(QChar::fromLatin1(letter))});
        result.added = false;
        result.error = insert.error;
        return result;
    }
    result.ok = true;
    result.letter = letter;
    return result;
}

// Only "file:" addresses become paths, through QUrl, which decodes percent escapes. A file:
// address that is not local gives an empty string, as do other "://" schemes and an empty
// argument.
std::string LocalPathOfArgument(const std::string& argument) {
    if (argument.rfind("file:", 0) == 0) {
        const QUrl url(QString::fromStdString(argument));
        return url.isLocalFile() ? url.toLocalFile().toStdString() : std::string();
    }
    if (argument.find("://") != std::string::npos || argument.empty()) return {};
    // The driver keeps the path it is given; a relative one would name another file later.
    return QFileInfo(QString::fromStdString(argument)).absoluteFilePath().toStdString();
}

// Accepts sr followed by exactly one digit, with an optional "dev/" or "/dev/" before it and an
// optional trailing slash, so "sr10" does not match. The platform's real-drive lookup turns the
// digit into a letter.
char DriveLetterOfCddaAddress(const std::string& argument) {
    static const QRegularExpression cdda(QStringLiteral("^cdda://(?:/?dev/)?sr(\\d)/?$"));
    const QRegularExpressionMatch match = cdda.match(QString::fromStdString(argument));
    if (!match.hasMatch()) return 0;
    return platform::LetterOfRealDrive(match.captured(1).toInt());
}

}  // namespace velmora
