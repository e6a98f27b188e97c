#pragma once

#include <QString>

#include <array>
#include <optional>

namespace lumivid {

// The side panel's four collapsible sections, in the order they stand in the panel; Ctrl+1 to
// Ctrl+4 bring them forward in the same order.
enum class PanelSection { look, pointer, camera, speed };

inline constexpr std::array<PanelSection, 4> kPanelSections{PanelSection::look, PanelSection::pointer,
                                                            PanelSection::camera, PanelSection::speed};

// The section's title, also its stored name: "Look", "Pointer", "Camera" or "Speed".
QString panelSectionName(PanelSection section);
// "01" to "04": the section's place in the panel.
QString panelSectionNumber(PanelSection section);
// The section of that exact name (case matters); none for any other text.
std::optional<PanelSection> panelSectionNamed(const QString& name);
// The settings key that remembers whether the section is open ("panel.look", ...).
QString panelSectionKey(PanelSection section);

}  // namespace lumivid
