#pragma once

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QEvent>

#include "tests/support/mains/skip_status.h"

namespace lumivid::test {

// Runs every test the command line asks for. Objects a test handed to deleteLater() are then
// deleted, as the application's event loop deletes them before it ends: a test program runs its
// tests in a few groups, and what one group leaves pending is no leak of the code under test.
// A run that skipped everything it ran ends with kAllSkippedStatus, which ctest shows as skipped.
inline int runTests() {
    const int result = RUN_ALL_TESTS();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return withSkipStatus(result);
}

}  // namespace lumivid::test
