#include <QApplication>
#include <QLocalServer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "app/shell/single_instance.h"
#include "support/temp_dir.h"

namespace lumivid {
namespace {

TEST(SingleInstance, ALaterStartAsksTheFirstToComeForward) {
    test::TempDir dir;
    const QString socket = QString::fromStdString((dir.path() / "instance").string());
    SingleInstance first(socket);
    ASSERT_TRUE(first.claim());
    QSignalSpy asked(&first, &SingleInstance::activationRequested);
    SingleInstance second(socket);
    EXPECT_FALSE(second.claim());
    EXPECT_TRUE(asked.wait(2000));
    EXPECT_EQ(asked.count(), 1);
}

TEST(SingleInstance, ASocketLeftByACrashedInstanceIsTakenOver) {
    test::TempDir dir;
    const QString socket = QString::fromStdString((dir.path() / "instance").string());
    test::writeFile(dir.path() / "instance", "");  // a stale file where the socket was
    SingleInstance instance(socket);
    EXPECT_TRUE(instance.claim());
    SingleInstance later(socket);
    EXPECT_FALSE(later.claim());
}

}  // namespace
}  // namespace lumivid
