/*
 * Passes the id to pivora::demoAnchor only when an id and a widget are both present.
 */
#include "app/theme/optional_anchor.h"

#include "pivora/demo_anchors.h"

namespace lumivid {

void OptionalAnchor::apply(QWidget* widget) const {
    if (id && widget != nullptr) {
        pivora::demoAnchor(widget, *id);
    }
}

}  // namespace lumivid
