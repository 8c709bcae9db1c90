#pragma once
// Helpers for the offscreen GUI tests.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <functional>
#include <memory>
#include <string>

#include "sim/sim_config.h"

namespace ziv::test {

inline sim::SimSetup simulateForGui(const std::string& options) {
    sim::SimSetup s;
    std::string error;
    sim::buildSimulation(options, s, error);
    return s;
}

// Runs the event loop until `done` holds or `bound` passes.
inline bool processEventsUntil(const std::function<bool()>& done, int boundMs = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > boundMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(5);
    }
    return true;
}

}  // namespace ziv::test
