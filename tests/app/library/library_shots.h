#pragma once

#include <gtest/gtest.h>
#include <QDir>
#include <QImage>
#include <QString>

namespace lumivid::test {

// Keeps a picture of the library's screens in the build folder, where a person can look at it.
inline void saveShot(const QImage& image, const QString& name) {
    QDir().mkpath(QStringLiteral(LUMIVID_SHOTS_DIR));
    ASSERT_TRUE(image.save(QStringLiteral(LUMIVID_SHOTS_DIR "/") + name));
}

}  // namespace lumivid::test
