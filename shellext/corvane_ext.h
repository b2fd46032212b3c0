/* The file-manager extension's C interface: the four server entry points of the module
 * and the operations of its one class, as a table of functions a host calls. Only plain
 * C types cross it, so a host built apart from the module can load it with dlopen.
 *
 * A host gets the class factory from CorvaneDllGetClassObject, creates an object with
 * it, then calls Initialize with the selection, QueryContextMenu with its menu and,
 * when the user chose the entry, InvokeCommand; Release ends the object. */
#ifndef CORVANE_EXT_H
#define CORVANE_EXT_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t CorvaneResult;
#define CORVANE_S_OK ((CorvaneResult)0)
#define CORVANE_S_FALSE ((CorvaneResult)1)
#define CORVANE_E_FAIL ((CorvaneResult)0x80004005)
#define CORVANE_E_INVALIDARG ((CorvaneResult)0x80070057)
#define CORVANE_E_NOINTERFACE ((CorvaneResult)0x80004002)
#define CORVANE_E_CLASSNOTAVAILABLE ((CorvaneResult)0x80040111)
#define CORVANE_SUCCEEDED(r) ((r) >= 0)

/* Class and interface ids, as text in braces. */
#define CORVANE_CLSID_CONTEXT_MENU "{B17213F3-499E-11D4-9FC1-5254ABDF26FA}"
#define CORVANE_IID_CLASS_FACTORY "{00000001-0000-0000-C000-000000000046}"
#define CORVANE_IID_CONTEXT_MENU "{000214E4-0000-0000-C000-000000000046}"

/* GetCommandString types. */
#define CORVANE_GCS_HELPTEXTA 1u
#define CORVANE_GCS_VALIDATEA 2u
#define CORVANE_GCS_HELPTEXTW 5u

/* The dropped-files list of a selection: how many, and path i copied into a buffer of
 * `size` bytes (at most size - 1 of them, then a zero); the result is the full length of
 * the path, or -1 when there is no such entry. */
typedef struct CorvaneDataObject {
    void* context;
    int32_t (*FileCount)(void* context);
    int32_t (*FilePath)(void* context, int32_t index, char* buffer, uint32_t size);
} CorvaneDataObject;

/* The host's menu: inserts a string entry at `position` with command id `id`; non-zero
 * when it was inserted. */
typedef struct CorvaneMenu {
    void* context;
    int32_t (*InsertString)(void* context, uint32_t position, uint32_t id, const char* text);
} CorvaneMenu;

/* What InvokeCommand gets: the verb is the offset of the chosen entry from the first id
 * (its low 16 bits), or the address of a verb text. */
typedef struct CorvaneInvokeInfo {
    uint32_t size;
    uintptr_t verb;
} CorvaneInvokeInfo;

typedef struct CorvaneContextMenuOps CorvaneContextMenuOps;
typedef struct CorvaneContextMenu {
    const CorvaneContextMenuOps* ops;
} CorvaneContextMenu;

struct CorvaneContextMenuOps {
    uint32_t (*AddRef)(CorvaneContextMenu* self);
    uint32_t (*Release)(CorvaneContextMenu* self);
    /* `folder`: the file-system folder the shell names (the target of a drop), or NULL. */
    CorvaneResult (*Initialize)(CorvaneContextMenu* self, const char* folder, const CorvaneDataObject* data,
                                void* key);
    /* Returns the number of ids used (0 or 1); the flags are not examined. */
    CorvaneResult (*QueryContextMenu)(CorvaneContextMenu* self, CorvaneMenu* menu, uint32_t index,
                                      uint32_t firstId, uint32_t lastId, uint32_t flags);
    /* `size` counts characters: bytes for type 1, wchar_t for type 5. */
    CorvaneResult (*GetCommandString)(CorvaneContextMenu* self, uintptr_t id, uint32_t type, uint32_t* reserved,
                                      void* buffer, uint32_t size);
    CorvaneResult (*InvokeCommand)(CorvaneContextMenu* self, const CorvaneInvokeInfo* info);
    CorvaneResult (*HandleMenuMsg)(CorvaneContextMenu* self, uint32_t message, uintptr_t wParam, intptr_t lParam);
    CorvaneResult (*HandleMenuMsg2)(CorvaneContextMenu* self, uint32_t message, uintptr_t wParam, intptr_t lParam,
                                    intptr_t* result);
};

typedef struct CorvaneClassFactoryOps CorvaneClassFactoryOps;
typedef struct CorvaneClassFactory {
    const CorvaneClassFactoryOps* ops;
} CorvaneClassFactory;

struct CorvaneClassFactoryOps {
    uint32_t (*AddRef)(CorvaneClassFactory* self);
    uint32_t (*Release)(CorvaneClassFactory* self);
    CorvaneResult (*CreateInstance)(CorvaneClassFactory* self, const char* interfaceId, void** object);
    CorvaneResult (*LockServer)(CorvaneClassFactory* self, int32_t lock);
};

/* The module's entry points. */
typedef CorvaneResult (*CorvaneDllGetClassObjectFn)(const char* classId, const char* interfaceId, void** object);
typedef CorvaneResult (*CorvaneDllCanUnloadNowFn)(void);
typedef CorvaneResult (*CorvaneDllRegisterServerFn)(void);
typedef CorvaneResult (*CorvaneDllUnregisterServerFn)(void);

CorvaneResult DllGetClassObject(const char* classId, const char* interfaceId, void** object);
CorvaneResult DllCanUnloadNow(void);
CorvaneResult DllRegisterServer(void);
CorvaneResult DllUnregisterServer(void);

#ifdef __cplusplus
}
#endif

#endif
