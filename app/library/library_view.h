#pragma once

#include <QWidget>

namespace lumivid {

class Library;

// What the main window shows while no reel is open: the header with the Record button, the
// access banner, the reels by day as a grid of cards, or one of the two empty states. The
// root view embeds it; Record (the button, Ctrl+N and the empty state's) is announced by
// recordRequested(), which the shell connects to the recorder.
class LibraryView : public QWidget {
    Q_OBJECT

public:
    explicit LibraryView(Library& library, QWidget* parent = nullptr);
    ~LibraryView() override;

signals:
    void recordRequested();

private:
    Library& library_;
};

}  // namespace lumivid
