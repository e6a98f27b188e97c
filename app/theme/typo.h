#pragma once

#include <QFont>

namespace lumivid {

// The four text styles of the interface, in Inter.
struct Typo {
    Typo() = delete;
    static QFont headline();  // 13, semibold
    static QFont body();      // 12.5, regular
    static QFont small();     // 11.5, regular
    static QFont label();     // 10, semibold: the tracked caption only
};

}  // namespace lumivid
