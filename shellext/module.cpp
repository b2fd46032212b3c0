// libCorvaneExt.so: the module a host loads. Its four entry points serve the class
// factory of the one class, tell when the module may go, and register or unregister it.
// Objects are counted so the module is released only when none is alive.
#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <atomic>
#include <cstring>
#include <climits>
#include <cstdio>
#include <mutex>
#include <unistd.h>
#include <string>

#include "platform/dynamic_library.h"
#include "platform/message_box.h"
#include "shellext/context_menu.h"
#include "shellext/corvane_ext.h"
#include "shellext/registration.h"

// Gives the entry points C names and default visibility, so a host can look them up by their plain
// names, as corvane-shell does with "DllGetClassObject" and the register functions.
#define CORVANE_EXPORT extern "C" __attribute__((visibility("default")))

namespace velmora::shell {
namespace {

// Live menu objects: raised in FactoryCreate, lowered when an object's last reference goes;
// DllCanUnloadNow needs it at zero.
std::atomic<int> gObjects{0};
// Lock count moved by FactoryLock; any nonzero value also keeps the module loaded.
std::atomic<int> gLocks{0};

// The module's messages: always on standard error (a file manager keeps it in its log),
// and as a box when the host runs a window system.
void InstallMessagePresenter() {
    // Several entry points call this, so the presenter is installed only on the first call, even
    // from different threads.
    static std::once_flag once;
    std::call_once(once, [] {
        platform::SetMessageBoxPresenter([](const platform::MessageBoxRequest& r) {
            std::fprintf(stderr, "%s: %s\n", r.title.c_str(), r.text.c_str());
            // A box needs a full QApplication on a real platform; under a QCoreApplication or the
            // offscreen platform the message goes to standard error only.
            if (qobject_cast<QApplication*>(QCoreApplication::instance()) &&
                QGuiApplication::platformName() != QLatin1String("offscreen")) {
                QMessageBox box(QMessageBox::Information, QString::fromStdString(r.title),
                                QString::fromStdString(r.text), QMessageBox::Ok);
                // The box starts with the Information icon; a request for no icon clears it.
                if (r.icon == platform::MessageIcon::None) box.setIcon(QMessageBox::NoIcon);
                box.exec();
            }
            // The only button is Ok, so Ok is always the answer, shown or not.
            return platform::MessageResult::Ok;
        });
    });
}

// The C interface is the base, so the pointer handed to the host converts back to the whole object
// in Self; refs starts at 1 for the reference FactoryCreate returns.
struct MenuObject : ::CorvaneContextMenu {
    std::atomic<std::uint32_t> refs{1};
    shell::CorvaneContextMenu menu;
};

MenuObject* Self(::CorvaneContextMenu* self) { return static_cast<MenuObject*>(self); }

std::uint32_t MenuAddRef(::CorvaneContextMenu* self) { return ++Self(self)->refs; }
std::uint32_t MenuRelease(::CorvaneContextMenu* self) {
    // When the count reaches 0 the object is deleted and the host's pointer must not be used
    // again.
    const std::uint32_t left = --Self(self)->refs;
    if (left == 0) {
        delete Self(self);
        --gObjects;
    }
    return left;
}
CorvaneResult MenuInitialize(::CorvaneContextMenu* self, const char* folder, const CorvaneDataObject* data, void*) {
    return Self(self)->menu.Initialize(folder, data);
}
// Only the position and first id reach the menu; the last id and flags are dropped.
CorvaneResult MenuQuery(::CorvaneContextMenu* self, CorvaneMenu* menu, std::uint32_t index, std::uint32_t firstId,
                        std::uint32_t, std::uint32_t) {
    return Self(self)->menu.QueryContextMenu(menu, index, firstId);
}
CorvaneResult MenuCommandString(::CorvaneContextMenu* self, std::uintptr_t id, std::uint32_t type, std::uint32_t*,
                                void* buffer, std::uint32_t size) {
    return Self(self)->menu.GetCommandString(id, type, buffer, size);
}
CorvaneResult MenuInvoke(::CorvaneContextMenu* self, const CorvaneInvokeInfo* info) {
    return Self(self)->menu.InvokeCommand(info);
}
CorvaneResult MenuMessage(::CorvaneContextMenu*, std::uint32_t, std::uintptr_t, std::intptr_t) { return CORVANE_S_OK; }
CorvaneResult MenuMessage2(::CorvaneContextMenu*, std::uint32_t, std::uintptr_t, std::intptr_t, std::intptr_t* result) {
    if (result) *result = 0;
    return CORVANE_S_OK;
}

// Filled by position, so this order must match the field order of CorvaneContextMenuOps.
constexpr CorvaneContextMenuOps kMenuOps = {MenuAddRef,        MenuRelease, MenuInitialize, MenuQuery,
                                            MenuCommandString, MenuInvoke,  MenuMessage,    MenuMessage2};

// The factory is one static object that is never freed, so its counts are fixed numbers.
std::uint32_t FactoryAddRef(CorvaneClassFactory*) { return 2; }
std::uint32_t FactoryRelease(CorvaneClassFactory*) { return 1; }
CorvaneResult FactoryCreate(CorvaneClassFactory*, const char* interfaceId, void** object) {
    if (!object) return CORVANE_E_INVALIDARG;
    *object = nullptr;
    // Only the context-menu interface is made; any other leaves *object null.
    if (!interfaceId || std::strcmp(interfaceId, CORVANE_IID_CONTEXT_MENU) != 0) return CORVANE_E_NOINTERFACE;
    auto* created = new MenuObject;
    created->ops = &kMenuOps;
    // Counted before it is handed out, so DllCanUnloadNow never misses a live object.
    ++gObjects;
    *object = static_cast<::CorvaneContextMenu*>(created);
    return CORVANE_S_OK;
}
CorvaneResult FactoryLock(CorvaneClassFactory*, std::int32_t lock) {
    lock ? ++gLocks : --gLocks;
    return CORVANE_S_OK;
}

constexpr CorvaneClassFactoryOps kFactoryOps = {FactoryAddRef, FactoryRelease, FactoryCreate, FactoryLock};
CorvaneClassFactory gFactory{&kFactoryOps};

// corvane-shell beside the module (a build tree) or in the program folder of an install.
std::string HostPath(const std::string& modulePath) {
    // Folder with its trailing slash; a path without '/' gives npos + 1 = 0, an empty folder, and
    // candidates relative to the working directory.
    const std::string folder = modulePath.substr(0, modulePath.rfind('/') + 1);
    // The first candidate that resolves and is executable wins, as an absolute path; with none,
    // RegisterServer writes no file-manager actions.
    for (const char* relative : {"corvane-shell", "../bin/corvane-shell", "../../bin/corvane-shell"}) {
        char resolved[PATH_MAX];
        const std::string candidate = folder + relative;
        if (::realpath(candidate.c_str(), resolved) && ::access(resolved, X_OK) == 0) return resolved;
    }
    return {};
}

// Finds this module's file from the address of one of its own functions.
std::string ModulePath() { return platform::LibraryPathOf(reinterpret_cast<const void*>(&HostPath)); }

}  // namespace
}  // namespace velmora::shell

using namespace velmora::shell;

CORVANE_EXPORT CorvaneResult DllGetClassObject(const char* classId, const char* interfaceId, void** object) {
    if (!object) return CORVANE_E_INVALIDARG;
    *object = nullptr;
    InstallMessagePresenter();
    if (!classId || std::strcmp(classId, CORVANE_CLSID_CONTEXT_MENU) != 0) return CORVANE_E_CLASSNOTAVAILABLE;
    if (!interfaceId || std::strcmp(interfaceId, CORVANE_IID_CLASS_FACTORY) != 0) return CORVANE_E_NOINTERFACE;
    *object = &gFactory;
    return CORVANE_S_OK;
}

CORVANE_EXPORT CorvaneResult DllCanUnloadNow() {
    // S_FALSE while any object is alive or any lock is held.
    return gObjects.load() == 0 && gLocks.load() == 0 ? CORVANE_S_OK : CORVANE_S_FALSE;
}

CORVANE_EXPORT CorvaneResult DllRegisterServer() {
    InstallMessagePresenter();
    const std::string module = ModulePath();
    return RegisterServer(module, HostPath(module));
}

CORVANE_EXPORT CorvaneResult DllUnregisterServer() {
    InstallMessagePresenter();
    return UnregisterServer();
}
