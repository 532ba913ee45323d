#include "pavo/shell/ReaderLibrary.h"

#include "ui/framework/MessageBox.h"

#include <QCoreApplication>
#include <QDir>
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

// The SONAME, never the unversioned libkelt.so of the development files: a
// library of another major version is not one the program was built for.
constexpr const char* kLibraryFile = PAVO_KELT_SONAME;
constexpr const char* kLibDirFromBinDir = PAVO_KELT_LIBDIR_FROM_BINDIR;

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
            // Only folders that come with the program, then the system's library
            // path: never the current folder, which anybody may have filled.
            if (QCoreApplication::instance()) {
                const QString programFolder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
                for (const QString& folder :
                     { programFolder, programFolder + QLatin1String(kLibDirFromBinDir) + QLatin1Char('/') }) {
                    const QString file = QDir::cleanPath(folder + QLatin1String(kLibraryFile));
                    if (!QFileInfo::exists(file)) continue;
                    m_library.setFileName(file);
                    if (m_library.load()) {
                        m_loaded.store(true);
                        return;
                    }
                }
            }
            // A bare SONAME: the dynamic loader searches its path and cache.
            m_library.setFileName(QString::fromLatin1(kLibraryFile));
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
