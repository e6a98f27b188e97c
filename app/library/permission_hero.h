#pragma once

#include <QWidget>

namespace lumivid {

// The picture of screen access: a small window with a dashed selection over it and a chip
// that reads "REC" with an unlit light, or "ALLOWED" with a lit one. Also used by the welcome
// tour.
class PermissionHero : public QWidget {
    Q_OBJECT

public:
    explicit PermissionHero(bool allowed = false, QWidget* parent = nullptr);

    bool allowed() const { return allowed_; }
    void setAllowed(bool allowed);

    QSize sizeHint() const override { return {500, 170}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool allowed_ = false;
};

}  // namespace lumivid
