#pragma once

#include <QWidget>

namespace lumivid {

// The main window until the library and the editor exist: it says the app is on its way.
class PlaceholderWindow : public QWidget {
    Q_OBJECT

public:
    explicit PlaceholderWindow(QWidget* parent = nullptr);
};

}  // namespace lumivid
