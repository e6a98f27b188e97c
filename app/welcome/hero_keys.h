#pragma once

#include <QString>
#include <QWidget>

#include <array>
#include <utility>

namespace lumivid {

// Page 4: a dark card with the five main keyboard shortcuts, their keys lined up on the right.
class HeroKeys : public QWidget {
    Q_OBJECT

public:
    explicit HeroKeys(QWidget* parent = nullptr);

    // Key signs as written for the tour, and what each does.
    static const std::array<std::pair<QString, QString>, 5>& rows();
    QWidget* card() const { return card_; }

private:
    QWidget* card_ = nullptr;
};

}  // namespace lumivid
