#include "app/hooks/hook_report.h"

#include <cstdio>

#include "core/common/atomic_file.h"

namespace lumivid {

void HookReport::note(std::string line) {
    print(line);
    lines_.push_back(std::move(line));
}

std::string HookReport::text() const {
    std::string joined;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (i > 0) joined += '\n';
        joined += lines_[i];
    }
    return joined;
}

bool HookReport::failed() const { return !lines_.empty() && lines_.back().starts_with("FAILED"); }

Status HookReport::write(const std::filesystem::path& file) const { return writeFileAtomically(file, text()); }

void HookReport::print(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace lumivid
