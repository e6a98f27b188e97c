#pragma once

#include <QPushButton>

namespace pivora {

// The kit's push button, drawn in the look of the application it serves rather than the
// desktop's stock one: a rounded 30-pixel pill, the brand gradient for the prominent action and
// a quiet raised plate for the others, shrinking a little while pressed and fading when
// disabled. The kit stands below the application's design system, so it carries these few
// values itself; they are the same as the application's.
class KitButton : public QPushButton {
    Q_OBJECT

public:
    explicit KitButton(const QString& text, QWidget* parent = nullptr);

    // The window's main action: drawn in the brand gradient.
    void setProminent(bool prominent);
    bool isProminent() const { return prominent_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int buttonHeight = 30;
    static constexpr int sidePadding = 14;
    static constexpr qreal cornerRadius = 7.0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QFont labelFont() const;

    bool prominent_ = false;
    bool hover_ = false;
};

}  // namespace pivora
