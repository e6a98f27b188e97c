/*
 * Maps each side-panel section to its title, its two-digit place in the panel and its settings
 * key, and maps a title back to its section. The place and the reverse lookup both scan
 * kPanelSections, so that array's order alone decides them.
 */
#include "app/editor_window/panel_section.h"

namespace lumivid {

QString panelSectionName(PanelSection section) {
    switch (section) {
    case PanelSection::look:
        return QStringLiteral("Look");
    case PanelSection::pointer:
        return QStringLiteral("Pointer");
    case PanelSection::camera:
        return QStringLiteral("Camera");
    case PanelSection::speed:
        return QStringLiteral("Speed");
    }
    return {};
}

QString panelSectionNumber(PanelSection section) {
    for (std::size_t i = 0; i < kPanelSections.size(); ++i) {
        // The place is the index plus one, padded to two digits: camera, at index 2, gives "03".
        if (kPanelSections[i] == section) return QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'));
    }
    return {};
}

std::optional<PanelSection> panelSectionNamed(const QString& name) {
    for (PanelSection section : kPanelSections) {
        if (panelSectionName(section) == name) return section;
    }
    return std::nullopt;
}

QString panelSectionKey(PanelSection section) {
    // The title is lower-cased, so camera's key is "panel.camera".
    return QStringLiteral("panel.") + panelSectionName(section).toLower();
}

}  // namespace lumivid
