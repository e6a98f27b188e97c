#pragma once

#include <string>

#include "support/temp_dir.h"

namespace lumivid::test {

// Switches LC_NUMERIC to a locale with a decimal comma for the life of the object: an installed
// one, or one compiled with localedef into a temporary folder (build machines often carry only
// C). Texts the product writes must not change with it.
class CommaLocale {
public:
    CommaLocale();
    ~CommaLocale();
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    // False when no such locale could be installed or built; the reason says why.
    bool active() const { return active_; }
    const std::string& reason() const { return reason_; }

private:
    std::string saved_;
    TempDir folder_;
    bool active_ = false;
    bool setLocPath_ = false;
    std::string reason_;
};

}  // namespace lumivid::test
