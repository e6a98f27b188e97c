#pragma once

#include <QString>

#include <string_view>

namespace lumivid {

// A text of the engine's (a Look's name, a preset's, a choice's label) as the interface shows it.
inline QString modelText(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

}  // namespace lumivid
