// Run-time binding of the reader library. Each class that calls the library
// owns a ReaderLibrary and binds the functions it uses by their exported names
// (each binding made once, by the first call through it; the library is
// loaded then too, so that a program starts without it):
//
//     class CMyCardDlg : public fw::Dialog {
//         pavo::ReaderLibrary m_library;   // declared before the functions
//         KELT_FUNCTION(rk_request);
//         KELT_FUNCTION(rk_card);
//         ...
//         void OnRead() { uint32_t tag = 0; if (rk_request(g_nReaderHandle, 0, &tag) != 0) ... }
//     };
//
// A function that could not be bound is never called: the call shows a message
// naming what is missing and returns a failure status, so the caller's failure
// path runs.
#pragma once

#include "kelt/include/kelt.h"

#include <QLibrary>
#include <QString>

#include <atomic>
#include <mutex>
#include <type_traits>

namespace pavo {

class ReaderLibrary {
public:
    // Will load the library by its SONAME (libkelt.so.1) when first asked for
    // a function (or whether it loaded): from the program's folder (a build
    // folder), else from the library folder of the prefix the program is
    // installed under, else from the system's library path.
    ReaderLibrary();
    // Will load that file only.
    explicit ReaderLibrary(const QString& fileName);
    ReaderLibrary(const ReaderLibrary&) = delete;
    ReaderLibrary& operator=(const ReaderLibrary&) = delete;
    // Keeps the reference: the library stays loaded until the process ends
    // unless release() gave it back.
    ~ReaderLibrary() = default;

    // Loads the library the first time; safe from any thread.
    bool isLoaded() const;
    // The file that was (or would have been) loaded, for messages.
    QString displayName() const { return m_displayName; }

    // Address of an exported function; nullptr when not loaded or not exported.
    QFunctionPointer resolve(const char* name);

    // Gives this object's reference back. Functions bound through it count as
    // missing from then on, since the library may be gone.
    void release();

private:
    void load() const;
    mutable QLibrary m_library;
    QString m_displayName;
    const bool m_besideProgramFirst;
    mutable std::once_flag m_loadOnce;
    mutable std::mutex m_resolving; // QLibrary is reentrant, not thread-safe
    mutable std::atomic<bool> m_loaded { false };
    std::atomic<bool> m_released { false };
};

// The messages a call through a missing binding shows. Safe from any thread: a
// worker's message is shown on the user-interface thread.
void reportMissingLibrary(const QString& libraryName);
void reportMissingFunction(const char* functionName);

// Test hook: when set, runs on the calling thread before every call through a
// binding, with the function's name, so that a test can see which thread
// calls what, and when. Never set in the program.
using ReaderCallObserver = void (*)(const char* functionName);
void setReaderCallObserver(ReaderCallObserver observer);
extern std::atomic<ReaderCallObserver> g_readerCallObserver;

template <class Pointer>
class ReaderFunction;

template <class R, class... Args>
class ReaderFunction<R (*)(Args...)> {
public:
    using Pointer = R (*)(Args...);

    ReaderFunction(ReaderLibrary& library, const char* name)
        : m_library(&library)
        , m_name(name)
    {
    }

    const char* name() const { return m_name; }
    bool available() const { return pointer() != nullptr && m_library->isLoaded(); }

    R operator()(Args... args) const
    {
        if (!available()) {
            if (!m_library->isLoaded())
                reportMissingLibrary(m_library->displayName());
            else
                reportMissingFunction(m_name);
            return failure();
        }
        if (const ReaderCallObserver observer = g_readerCallObserver.load(std::memory_order_acquire)) observer(m_name);
        return pointer()(args...);
    }

private:
    // Bound by the first call, on whichever thread makes it.
    Pointer pointer() const
    {
        std::call_once(m_bindOnce, [this] { m_pointer = reinterpret_cast<Pointer>(m_library->resolve(m_name)); });
        return m_pointer;
    }

    // A status every caller reads as failure; for rk_init also "no handle".
    static R failure()
    {
        if constexpr (std::is_void_v<R>)
            return;
        else if constexpr (std::is_integral_v<R>)
            return static_cast<R>(-1);
        else
            return R {};
    }

    ReaderLibrary* m_library;
    const char* m_name;
    mutable std::once_flag m_bindOnce;
    mutable Pointer m_pointer = nullptr;
};

} // namespace pavo

// Declares a member that binds the library function of that name, typed from
// kelt.h so that the binding cannot drift from the header. The class must
// declare its `pavo::ReaderLibrary m_library` before these members.
#define KELT_FUNCTION(name) \
    ::pavo::ReaderFunction<decltype(&::name)> name { m_library, #name }
