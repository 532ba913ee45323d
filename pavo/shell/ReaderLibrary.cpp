#include "pavo/shell/ReaderLibrary.h"

#include "ui/framework/MessageBox.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <QThread>

namespace pavo {

std::atomic<ReaderCallObserver> g_readerCallObserver { nullptr };

void setReaderCallObserver(ReaderCallObserver observer)
{
    g_readerCallObserver.store(observer, std::memory_order_release);
}

namespace {

constexpr const char* kLibraryFile = "libkelt.so";
constexpr const char* kLibraryName = "kelt";

void showOnGuiThread(const QString& text)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    if (QThread::currentThread() == app->thread()) {
        fw::AfxMessageBox(text, fw::MB_OK | fw::MB_ICONERROR);
        return;
    }
    // A worker must not wait for the user: it goes on with the failure status.
    QMetaObject::invokeMethod(
        app, [text] { fw::AfxMessageBox(text, fw::MB_OK | fw::MB_ICONERROR); },
        Qt::QueuedConnection);
}

} // namespace

ReaderLibrary::ReaderLibrary()
    : m_displayName(QString::fromLatin1(kLibraryFile))
    , m_besideProgramFirst(true)
{
}

ReaderLibrary::ReaderLibrary(const QString& fileName)
    : m_library(fileName)
    , m_displayName(fileName)
    , m_besideProgramFirst(false)
{
}

void ReaderLibrary::load() const
{
    std::call_once(m_loadOnce, [this] {
        if (m_released.load()) return;
        const std::lock_guard<std::mutex> lock(m_resolving);
        if (m_besideProgramFirst) {
            // Only the program's own folder, then the system's library path:
            // never the current folder, which anybody may have filled.
            if (QCoreApplication::instance()) {
                const QString beside
                    = QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(kLibraryFile);
                if (QFileInfo::exists(beside)) {
                    m_library.setFileName(beside);
                    if (m_library.load()) {
                        m_loaded.store(true);
                        return;
                    }
                }
            }
            m_library.setFileName(QString::fromLatin1(kLibraryName));
        }
        m_loaded.store(m_library.load());
    });
}

bool ReaderLibrary::isLoaded() const
{
    load();
    return m_loaded.load();
}

QFunctionPointer ReaderLibrary::resolve(const char* name)
{
    if (name == nullptr || !isLoaded()) return nullptr;
    const std::lock_guard<std::mutex> lock(m_resolving);
    return m_library.resolve(name);
}

void ReaderLibrary::release()
{
    m_released.store(true);
    if (!m_loaded.exchange(false)) return;
    const std::lock_guard<std::mutex> lock(m_resolving);
    m_library.unload();
}

void reportMissingLibrary(const QString& libraryName)
{
    showOnGuiThread(QStringLiteral("The reader library %1 could not be loaded.").arg(libraryName));
}

void reportMissingFunction(const char* functionName)
{
    showOnGuiThread(QStringLiteral("The reader library function %1 is not available.")
                        .arg(QString::fromLatin1(functionName)));
}

} // namespace pavo
