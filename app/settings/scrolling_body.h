#pragma once

class QWidget;

namespace lumivid {

// The body of a Settings tab: the tab lays out what it holds in the widget this returns, which
// lies in a view that scrolls when the window cannot be made tall enough for it (a large desktop
// font on a small screen). The view itself is clear and frameless: the tab's page shows through,
// and nothing of it shows while everything fits.
QWidget* scrollingBody(QWidget* page);

// The body `page` lays out its content in; null for a page made without one.
QWidget* bodyOf(const QWidget* page);

}  // namespace lumivid
