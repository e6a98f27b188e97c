#pragma once

class QAction;

namespace lumivid {

// A menu item that destroys something (moving a reel to the Trash) reads in the danger colour,
// so it is never chosen by habit. The mark lives on the action; the application's style reads it.
void markDestructive(QAction* action);
bool isDestructive(const QAction* action);

}  // namespace lumivid
