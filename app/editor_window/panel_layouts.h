#pragma once

class QHBoxLayout;
class QVBoxLayout;
class QWidget;

namespace lumivid {

// The side panel's rows and stacks sit flush in their parents: the spacing between their
// parts is all they add.
QHBoxLayout* flatRow(QWidget* parent, int spacing);
QVBoxLayout* flatColumn(QWidget* parent, int spacing);

}  // namespace lumivid
