// Termination signals end the event loop as a quit does, so the program goes
// on to its own shutdown instead of dying inside the signal.
#include "ui/framework/Termination.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

namespace {

TEST(Termination, EachSignalEndsTheEventLoopAndTheProgramGoesOn)
{
    ASSERT_TRUE(fw::quitOnTerminationSignals());
    ASSERT_TRUE(fw::quitOnTerminationSignals()); // a second call changes nothing
    struct Row {
        int signal;
        bool beforeTheLoop; // a signal that comes before the loop runs waits for it
    };
    for (const Row row : { Row { SIGTERM, false }, Row { SIGINT, false }, Row { SIGHUP, false }, Row { SIGTERM, true } }) {
        SCOPED_TRACE(row.signal);
        SCOPED_TRACE(row.beforeTheLoop ? "before the loop" : "in the loop");
        if (row.beforeTheLoop)
            std::raise(row.signal);
        else
            QTimer::singleShot(0, [signal = row.signal] { std::raise(signal); });
        bool stuck = false;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&stuck] {
            stuck = true;
            QCoreApplication::exit(1);
        });
        guard.start(5000);
        EXPECT_EQ(QCoreApplication::exec(), 0);
        EXPECT_FALSE(stuck);
    }
}

} // namespace
