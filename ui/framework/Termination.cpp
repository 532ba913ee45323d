#include "ui/framework/Termination.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

namespace fw {
namespace {

// A signal handler may do next to nothing: it writes one byte to a socket
// whose other end the event loop watches, and the loop ends itself there.
std::array<int, 2> s_wakeSockets { -1, -1 };

extern "C" void onTerminationSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(s_wakeSockets[0], &byte, 1);
    errno = saved;
}

} // namespace

bool quitOnTerminationSignals()
{
    if (s_wakeSockets[0] >= 0) return true;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, s_wakeSockets.data()) != 0) {
        s_wakeSockets = { -1, -1 };
        return false;
    }
    auto* notifier = new QSocketNotifier(s_wakeSockets[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char bytes[16];
        while (::read(s_wakeSockets[1], bytes, sizeof bytes) > 0) {
        }
        QCoreApplication::quit();
    });

    struct sigaction action { };
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    bool taken = true;
    for (const int signal : { SIGTERM, SIGINT, SIGHUP }) taken = ::sigaction(signal, &action, nullptr) == 0 && taken;
    return taken;
}

} // namespace fw
