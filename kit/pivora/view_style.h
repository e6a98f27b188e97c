#pragma once

class QLabel;

namespace pivora::ViewStyle {

// The type sizes and colours the update views share, relative to the application's font.
void caption(QLabel* label);
void callout(QLabel* label);
void secondary(QLabel* label);
void centredWrapping(QLabel* label);

}  // namespace pivora::ViewStyle
