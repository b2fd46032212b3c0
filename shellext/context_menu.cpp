/*
 * Implements the context-menu object behind the C interface. Initialize checks the selection and
 * keeps its kind, paths, drive letter and target folder. QueryContextMenu and GetCommandString
 * offer that kind's entry and help text, and InvokeCommand hands the kept selection to the
 * program. The other calls act on what Initialize left, and Initialize starts each selection from
 * empty state.
 */
#include "shellext/context_menu.h"

#include <algorithm>
#include <cctype>
#include <cwchar>
#include <sys/stat.h>

#include "app/exchange_area.h"
#include "shellext/hand_over.h"

namespace velmora::shell {
namespace {

// A path or folder must fit a 260-byte field of the exchange area with its zero byte: one
// cut short would name another file.
constexpr std::size_t kMaxPath = exchange::kTextSize;

struct KindText {
    SelectionKind kind;
    const char* extension;
    const char* menu;
    const char* help;
};
constexpr KindText kKinds[] = {
    {SelectionKind::Extract, ".cda", "&Extract with Velmora", "Extract CD tracks and encode into MP3 with Velmora."},
    {SelectionKind::Decode, ".mp3", "&Decode with Velmora", "Decode MP3 to WAV with Velmora."},
    {SelectionKind::Encode, ".wav", "&Encode with Velmora", "Encode WAV to MP3 with Velmora."},
};

const KindText* TextOf(SelectionKind kind) {
    for (const KindText& k : kKinds)
        if (k.kind == kind) return &k;
    return nullptr;
}

SelectionKind KindOfExtension(const std::string& extension) {
    for (const KindText& k : kKinds)
        if (extension == k.extension) return k.kind;
    return SelectionKind::None;
}

// Extensions are four bytes with the dot, so only the tail is compared: "Song.WAV" gives ".wav"; a
// shorter path is lowered whole and matches none.
std::string LastFourLower(const std::string& path) {
    std::string tail = path.size() >= 4 ? path.substr(path.size() - 4) : path;
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail;
}

// Only plain files travel: a folder, a FIFO or a device would stall or fail the job.
bool IsPlainFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

const char* MenuText(SelectionKind kind) {
    const KindText* k = TextOf(kind);
    return k ? k->menu : "";
}

const char* HelpText(SelectionKind kind) {
    const KindText* k = TextOf(kind);
    return k ? k->help : "";
}

CorvaneResult CorvaneContextMenu::Initialize(const char* folder, const CorvaneDataObject* data) {
    if (!data || !data->FileCount || !data->FilePath) return CORVANE_E_FAIL;
    // AnalyseSelection reads kind_ as the kind seen so far, so it must start at None.
    valid_ = false;
    kind_ = SelectionKind::None;
    // A fresh selection: nothing of an earlier one (failed or not) stays behind.
    paths_.clear();
    trackCount_ = 0;
    folder_ = folder ? folder : "";
    // The folder needs room for its zero byte in the exchange field.
    if (folder_.size() >= kMaxPath || !AnalyseSelection(*data)) {
        valid_ = false;
        return CORVANE_E_FAIL;
    }
    valid_ = true;
    return CORVANE_S_OK;
}

bool CorvaneContextMenu::AnalyseSelection(const CorvaneDataObject& data) {
    const std::int32_t count = data.FileCount(data.context);
    if (count < 1 || count > static_cast<std::int32_t>(exchange::kMaxEntries)) return false;
    for (std::int32_t i = 0; i < count; ++i) {
        char buffer[kMaxPath] = {};
        const std::int32_t length = data.FilePath(data.context, i, buffer, sizeof buffer);
        // FilePath returns the full length, so kMaxPath or more means a cut path; -1 and 0 fail
        // too.
        if (length <= 0 || static_cast<std::size_t>(length) >= kMaxPath) return false;
        const std::string path(buffer, std::find(buffer, buffer + sizeof buffer, '\0'));
        // A length beyond the first zero byte means the path holds an embedded zero.
        if (path.size() != static_cast<std::size_t>(length) || !IsPlainFile(path)) return false;

        const SelectionKind kind = KindOfExtension(LastFourLower(path));
        // The first file sets the kind; a later file of another kind rejects the whole selection.
        if (kind == SelectionKind::None || (kind_ != SelectionKind::None && kind != kind_)) return false;
        kind_ = kind;
        if (kind == SelectionKind::Extract) {
            // A track file counts only inside a drive's folder and only with its header.
            const char letter = CdDriveLetterOf(path);
            cda::Record record;
            if (letter == 0 || ReadCdaFile(path, record) != CdaFileStatus::Ok) return false;
            // The letter comes from the first file; later files are not compared with it.
            if (i == 0) driveLetter_ = letter;
        } else if (i == 0) {
            // For .wav and .mp3 the first byte of the first path is kept as the drive letter.
            driveLetter_ = path[0];
        }
        paths_.push_back(path);
    }
    return true;
}

CorvaneResult CorvaneContextMenu::QueryContextMenu(CorvaneMenu* menu, std::uint32_t index, std::uint32_t firstId) {
    if (!valid_ || !menu || !menu->InsertString) return 0;
    menu->InsertString(menu->context, index, firstId, MenuText(kind_));
    return 1;
}

CorvaneResult CorvaneContextMenu::GetCommandString(std::uintptr_t id, std::uint32_t type, void* buffer,
                                                   std::uint32_t size) const {
    if (id != 0) return CORVANE_E_INVALIDARG;
    if (type == CORVANE_GCS_VALIDATEA) return CORVANE_S_OK;
    if (type != CORVANE_GCS_HELPTEXTA && type != CORVANE_GCS_HELPTEXTW) return CORVANE_E_INVALIDARG;
    if (!buffer || size == 0) return CORVANE_E_INVALIDARG;
    const std::string text = HelpText(kind_);
    // Room stays for the zero: with size 10 and a 50-character text, 9 characters are copied and
    // the rest zeroed.
    const std::size_t n = std::min<std::size_t>(text.size(), size - 1);
    if (type == CORVANE_GCS_HELPTEXTA) {
        char* out = static_cast<char*>(buffer);
        std::copy_n(text.begin(), n, out);
        std::fill(out + n, out + size, '\0');
    } else {
        wchar_t* out = static_cast<wchar_t*>(buffer);
        // Each byte is widened alone; the help texts are plain ASCII, so every character keeps its
        // value.
        for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<wchar_t>(static_cast<unsigned char>(text[i]));
        std::fill(out + n, out + size, L'\0');
    }
    return CORVANE_S_OK;
}

CorvaneResult CorvaneContextMenu::InvokeCommand(const CorvaneInvokeInfo* info) {
    // A verb whose low 16 bits are not 0, or an object Initialize rejected, is ignored yet still
    // reports S_OK.
    if (!info || (info->verb & 0xFFFF) != 0 || !valid_) return CORVANE_S_OK;
    switch (kind_) {
    case SelectionKind::Encode:
    case SelectionKind::Decode: {
        // Moved out and cleared, so a second invoke without a new Initialize finds an empty list.
        const std::vector<std::string> files = std::move(paths_);
        paths_.clear();
        HandOverFiles(kind_ == SelectionKind::Decode ? exchange::kDecodeMp3 : exchange::kEncodeWav, driveLetter_,
                      folder_, files);
        break;
    }
    case SelectionKind::Extract:
        // The reader shows its own message for a file that went bad since the analysis.
        if (!ReadCdaTrackNumbers(paths_, tracks_, trackCount_)) break;
        // Only the first trackCount_ entries of tracks_ belong to this selection.
        HandOverExtract(std::vector<int>(tracks_.begin(), tracks_.begin() + trackCount_), driveLetter_, folder_);
        break;
    case SelectionKind::None: break;
    }
    return CORVANE_S_OK;
}

}  // namespace velmora::shell
