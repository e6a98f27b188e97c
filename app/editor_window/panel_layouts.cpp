#include "app/editor_window/panel_layouts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace lumivid {

// Builds box layouts with no margins and the given spacing between items, for nesting panel
// controls without extra padding.
QHBoxLayout* flatRow(QWidget* parent, int spacing) {
    auto* layout = new QHBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QVBoxLayout* flatColumn(QWidget* parent, int spacing) {
    auto* layout = new QVBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

}  // namespace lumivid
