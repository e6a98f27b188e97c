#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace lumivid {

// Names a control for the demo recorder when a name is given, and does nothing otherwise, so
// shared controls can take an anchor without every caller having one.
struct OptionalAnchor {
    std::optional<QString> id;

    void apply(QWidget* widget) const;
};

}  // namespace lumivid
