#pragma once

#include <QLabel>

namespace pivora {

// The application's icon (nothing when it has none), `size` × `size`, with a soft shadow.
class AppIconView : public QLabel {
    Q_OBJECT

public:
    explicit AppIconView(int size, QWidget* parent = nullptr);
};

}  // namespace pivora
