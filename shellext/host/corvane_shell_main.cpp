// corvane-shell: what a file manager's action runs with the selected files (and the target
// folder of a drop). It loads the extension module and asks it as a desktop shell would:
// Initialize with the selection, QueryContextMenu for its entry, InvokeCommand to hand the
// selection over. It also registers and unregisters the module.
//
//   corvane-shell [--folder DIR] [--query] [--] FILE...
//   corvane-shell --register | --unregister
#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/dynamic_library.h"
#include "platform/files.h"
#include "platform/process_start.h"
#include "platform/registry.h"
#include "shellext/corvane_ext.h"
#include "shellext/hand_over.h"

namespace {

constexpr int kRefused = 2;
constexpr int kFailed = 1;

constexpr const char* kUsage =
    "usage: corvane-shell [--folder DIR] [--query] [--] FILE...\n"
    "       corvane-shell --register | --unregister\n"
    "Hands .cda tracks of a disc, .wav files or .mp3 files to Velmora.\n";

struct Selection {
    std::vector<std::string> files;
};

std::int32_t FileCount(void* context) { return static_cast<std::int32_t>(static_cast<Selection*>(context)->files.size()); }

std::int32_t FilePath(void* context, std::int32_t index, char* buffer, std::uint32_t size) {
    const auto& files = static_cast<Selection*>(context)->files;
    if (index < 0 || static_cast<std::size_t>(index) >= files.size()) return -1;
    const std::string& path = files[static_cast<std::size_t>(index)];
    if (size > 0) {
        const std::size_t n = std::min<std::size_t>(path.size(), size - 1);
        std::memcpy(buffer, path.data(), n);
        buffer[n] = '\0';
    }
    return static_cast<std::int32_t>(path.size());
}

struct MenuEntry {
    bool inserted = false;
    std::uint32_t id = 0;
    std::string text;
};

std::int32_t InsertString(void* context, std::uint32_t, std::uint32_t id, const char* text) {
    auto* entry = static_cast<MenuEntry*>(context);
    entry->inserted = true;
    entry->id = id;
    entry->text = text ? text : "";
    return 1;
}

// A file manager may hand over names relative to the folder it shows; the program needs
// full paths. Nothing else is changed: links are not resolved.
std::string Absolute(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    char cwd[4096];
    if (!::getcwd(cwd, sizeof cwd)) return path;
    std::string base = cwd;
    return (base == "/" ? base : base + "/") + (path.rfind("./", 0) == 0 ? path.substr(2) : path);
}

constexpr const char* kRefusalText =
    "Velmora takes 1 to 100 files of one kind: track files (.cda) in a CD drive's folder, WAV files (.wav) or MP3 "
    "files (.mp3). The selection was refused.";

// A file manager runs its actions without a terminal, so standard error alone would hide
// the refusal: on a desktop it is also shown, as a notification where notify-send exists,
// else in a small message box.
void ShowRefusal() {
    std::fprintf(stderr, "corvane-shell: %s\n", kRefusalText);
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return;
    if (velmora::platform::RunProgram("notify-send", {"--app-name=Velmora", "--icon=dialog-information", "Velmora",
                                                      kRefusalText})
            .ok)
        return;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) &&
        QGuiApplication::platformName() != QLatin1String("offscreen"))
        QMessageBox::information(nullptr, QStringLiteral("Velmora"), QString::fromUtf8(kRefusalText));
}

struct Module {
    velmora::platform::DynamicLibrary library;
    bool Load() {
        if (library.Open("libCorvaneExt.so")) return true;
        std::fprintf(stderr, "corvane-shell: cannot load libCorvaneExt.so: %s\n", library.Error().c_str());
        return false;
    }
    template <typename Fn>
    Fn Entry(const char* name) {
        return reinterpret_cast<Fn>(library.Symbol(name));
    }
};

int Register(Module& module, bool add) {
    bool setupWritten = true;
    if (add) {
        // The program this command belongs to is the one the extension starts.
        const std::string folder = velmora::platform::ExecutableFolder();
        using velmora::platform::RegistryRoot;
        if (!velmora::platform::RegistryCreateKey(RegistryRoot::CurrentUser, velmora::shell::kSetupKey) ||
            !velmora::platform::RegistrySetString(RegistryRoot::CurrentUser, velmora::shell::kSetupKey,
                                                  velmora::shell::kSetupValue, folder)) {
            std::fprintf(stderr, "corvane-shell: cannot write %s\n", velmora::shell::kSetupValue);
            setupWritten = false;
        }
    }
    const auto entry = module.Entry<CorvaneDllRegisterServerFn>(add ? "DllRegisterServer" : "DllUnregisterServer");
    if (!entry) return kFailed;
    const CorvaneResult status = entry();
    if (!CORVANE_SUCCEEDED(status)) {
        std::fprintf(stderr, "corvane-shell: %s failed (0x%08X)\n", add ? "registration" : "unregistration",
                     static_cast<unsigned>(status));
        return kFailed;
    }
    return setupWritten ? 0 : kFailed;
}

int Run(Module& module, const std::string& folder, Selection& selection, bool queryOnly) {
    const auto getClassObject = module.Entry<CorvaneDllGetClassObjectFn>("DllGetClassObject");
    void* object = nullptr;
    if (!getClassObject || getClassObject(CORVANE_CLSID_CONTEXT_MENU, CORVANE_IID_CLASS_FACTORY, &object) != 0)
        return kFailed;
    auto* factory = static_cast<CorvaneClassFactory*>(object);
    if (factory->ops->CreateInstance(factory, CORVANE_IID_CONTEXT_MENU, &object) != 0) return kFailed;
    auto* menu = static_cast<CorvaneContextMenu*>(object);
    struct Releaser {
        CorvaneContextMenu* m;
        ~Releaser() { m->ops->Release(m); }
    } releaser{menu};

    const CorvaneDataObject data{&selection, FileCount, FilePath};
    MenuEntry entry;
    CorvaneMenu host{&entry, InsertString};
    constexpr std::uint32_t kFirstId = 1;
    const bool accepted = menu->ops->Initialize(menu, folder.empty() ? nullptr : folder.c_str(), &data, nullptr) == 0 &&
                          menu->ops->QueryContextMenu(menu, &host, 0, kFirstId, kFirstId + 100, 0) == 1 &&
                          entry.inserted;
    if (!accepted) {
        ShowRefusal();
        return kRefused;
    }
    if (queryOnly) {
        char help[256] = {};
        menu->ops->GetCommandString(menu, 0, CORVANE_GCS_HELPTEXTA, nullptr, help, sizeof help);
        std::printf("%s\n%s\n", entry.text.c_str(), help);
        return 0;
    }
    const CorvaneInvokeInfo info{sizeof(CorvaneInvokeInfo), entry.id - kFirstId};
    menu->ops->InvokeCommand(menu, &info);
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Message boxes need a window system; without one the module writes its messages to
    // standard error only.
    const bool windows = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("QT_QPA_PLATFORM");
    std::unique_ptr<QCoreApplication> app;
    if (windows) app = std::make_unique<QApplication>(argc, argv);
    else app = std::make_unique<QCoreApplication>(argc, argv);

    std::string folder;
    Selection selection;
    bool queryOnly = false;
    int action = 0;  // 1 register, -1 unregister
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (options && arg == "--") {
            options = false;
        } else if (options && arg == "--register") {
            action = 1;
        } else if (options && arg == "--unregister") {
            action = -1;
        } else if (options && arg == "--query") {
            queryOnly = true;
        } else if (options && arg == "--folder" && i + 1 < argc) {
            folder = Absolute(argv[++i]);
        } else if (options && (arg == "--help" || arg == "-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (options && arg.rfind("--", 0) == 0) {
            std::fprintf(stderr, "corvane-shell: unknown option %s\n%s", arg.c_str(), kUsage);
            return kRefused;
        } else {
            selection.files.push_back(Absolute(arg));
        }
    }
    Module module;
    if (!module.Load()) return kFailed;
    if (action != 0) return Register(module, action > 0);
    if (selection.files.empty()) {
        std::fputs(kUsage, stderr);
        return kRefused;
    }
    return Run(module, folder, selection, queryOnly);
}
