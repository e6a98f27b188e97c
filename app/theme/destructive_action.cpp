/*
 * Marks an action as destructive with a boolean dynamic property on it, and reads that property
 * back.
 */
#include "app/theme/destructive_action.h"

#include <QAction>

namespace lumivid {

namespace {
constexpr const char* kProperty = "lumividDestructive";
}

void markDestructive(QAction* action) { action->setProperty(kProperty, true); }

// A null action or one never marked reads as false.
bool isDestructive(const QAction* action) { return action != nullptr && action->property(kProperty).toBool(); }

}  // namespace lumivid
