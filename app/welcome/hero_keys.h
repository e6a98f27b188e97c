#pragma once

#include <QString>
#include <QWidget>

#include <array>
#include <utility>

namespace lumivid {

// Page 4: a dark card with the five main keyboard shortcuts, their keys lined up on the right.
// The first, the recorder's key from any program, is the one the desktop bound; without one the
// card has only the editor's four.
class HeroKeys : public QWidget {
    Q_OBJECT

public:
    // `recorderKey` as the desktop names it ("Ctrl+Alt+R"); empty while none is bound.
    explicit HeroKeys(const QString& recorderKey = QStringLiteral("Ctrl+Alt+R"), QWidget* parent = nullptr);

    // Key signs as written for the tour, and what each does.
    static const std::array<std::pair<QString, QString>, 5>& rows();
    QWidget* card() const { return card_; }

private:
    QWidget* card_ = nullptr;
};

}  // namespace lumivid
