#pragma once

#include <QAbstractButton>
#include <QWidget>

#include "app/editor_window/panel_section.h"
#include "app/polish/animator.h"

class QGraphicsOpacityEffect;

namespace lumivid {

class FadingText;

// How a section's open state changes: moving as the interface moves (the spring, or the short
// fade when the user asked for less motion), or at once, as when the panel is first built.
enum class PanelMotion { animated, immediate };

// One collapsible section of the side panel: a header with the section's number, title,
// one-line summary and chevron, then the section's controls while it is open, then a hairline.
// The group only asks to be toggled (toggleRequested()); whoever keeps the open state answers
// with setOpen().
class PanelGroup : public QWidget {
    Q_OBJECT

public:
    explicit PanelGroup(PanelSection section, QWidget* parent = nullptr);

    static constexpr qreal headerHeight = 40.0;

    PanelSection section() const { return section_; }

    // Cross-fades to the new text.
    void setSummary(const QString& summary);
    QString summary() const;

    // The section's controls, in place of the ones before (which are deleted). Until the first
    // call the group holds an empty placeholder.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }

    void setOpen(bool open, PanelMotion motion);
    bool isOpen() const { return open_; }
    // How much of the controls shows: 0 closed, 1 open, in between while moving.
    qreal openAmount() const;
    bool isMoving() const { return amount_.isRunning(); }

    QAbstractButton* header() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void toggleRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Header;

    int bodyHeight(int width) const;
    void place();
    void settle();

    PanelSection section_;
    Header* header_ = nullptr;
    QWidget* clip_ = nullptr;
    QWidget* body_ = nullptr;
    QWidget* content_ = nullptr;
    QGraphicsOpacityEffect* fade_ = nullptr;
    bool open_ = false;
    // Whether the controls slide in from the top as they fade; only fading with less motion.
    bool slide_ = true;
    Animator amount_{0.0};
};

}  // namespace lumivid
