#pragma once

#include <QWidget>

namespace lumivid {

// A keyboard shortcut drawn as a small key ("Ctrl+Alt+R"). Key signs written the other way
// ("⌥⌘R") are shown in this desktop's words.
class KeyCap : public QWidget {
    Q_OBJECT

public:
    // `dark`: the application's own dark surfaces. `system`: follows the window's own text
    // colour, for windows styled by the desktop.
    enum class Palette { dark, system };

    KeyCap(const QString& keys, Palette palette = Palette::dark, QWidget* parent = nullptr);

    QString shownKeys() const { return keys_; }
    // Another shortcut in the same cap (one the desktop bound later).
    void setKeys(const QString& keys);

    static constexpr qreal height = 22.0;
    static constexpr qreal sidePadding = 7.0;
    static constexpr qreal cornerRadius = 5.0;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString keys_;
    Palette palette_ = Palette::dark;
};

}  // namespace lumivid
