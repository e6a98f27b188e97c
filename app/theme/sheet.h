#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

#include "app/polish/animator.h"

class QKeyEvent;
class QKeySequence;
class QPainter;
class QShortcut;

namespace lumivid {

// A sheet of a window: one view on a dark panel centred over the window, the window behind
// dimmed and closed to the pointer, the keyboard and the window's shortcuts until the sheet goes.
// It is drawn inside the window rather than as a window of its own, so no window manager decides
// where it lands, it gets no title bar, and it moves and resizes with its window. Once seen, it
// keeps its top edge where it is when its content changes height and grows or shrinks from it,
// on a spring (at once when the user asked for less motion), moving up only as far as it must
// to stay inside the window.
//
// However it goes away (its view's own ending, Esc, close()), `onClosed` runs once and
// finished() is emitted; the sheet then deletes itself. Sheets over one window stack: only the
// top one takes input.
//
// The keys typed without Ctrl, Alt or Meta (Esc, Return, Space, the arrows, letters) belong to
// the sheet while it takes input, even those the window behind binds for itself: they reach the
// control with the focus, and what that control leaves reaches the content and then the sheet
// (Esc closes it). Only a shortcut of the sheet's own takes such a key first, also where the
// window behind binds the same key for itself.
class Sheet : public QWidget {
    Q_OBJECT

public:
    enum Result { Rejected, Accepted };

    // `content` is placed on the panel at its size hint; `window` is any widget of the window
    // the sheet belongs to.
    Sheet(QWidget* content, std::function<void()> onClosed, QWidget* window);
    ~Sheet() override;

    QWidget* content() const { return content_; }
    // The panel that holds the content as drawn now, in the window's coordinates.
    QRect panelGeometry() const;
    // The panel's height is on its way to a new one.
    bool isResizing() const { return shownHeight_.isRunning(); }
    bool isOpen() const { return open_; }

    // Shows the sheet over its window and gives the content the focus.
    void open();
    void done(int result);
    void accept() { done(Accepted); }
    void reject() { done(Rejected); }

    // The sheet that takes input over `window`, if there is one.
    static Sheet* topSheet(const QWidget* window);

    static constexpr qreal dimOpacity = 0.45;
    // Kept clear between the panel and the window's edges when the window is small.
    static constexpr int edgeMargin = 12;

signals:
    void finished(int result);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Placing { centre, follow };

    void placeContent(Placing placing);
    void showPanel();
    void paintBackground(QPainter& painter) const;
    bool refuses(QObject* receiver, const QEvent* event) const;
    bool holds(const QObject* object) const;
    bool ownsKey(const QKeyEvent& key) const;
    bool bindsOwnShortcut(const QKeySequence& keys) const;
    void quietWindowShortcuts(const QKeyEvent& key);
    void restoreWindowShortcuts();

    QWidget* window_ = nullptr;
    QWidget* content_ = nullptr;
    std::function<void()> onClosed_;
    QPointer<QWidget> focusBefore_;
    QPointer<QWidget> focusInside_;
    std::vector<QPointer<QShortcut>> quieted_;  // the window's, stepped aside for one key
    QPixmap background_;  // the dimmed window with the panel, as last placed
    QRect backgroundPanel_;
    QRect panelTarget_;      // where the panel comes to rest
    QRect shownPanel_;       // the panel as drawn now
    int contentHeight_ = 0;  // the content's height while the panel's height moves
    Animator shownHeight_{0.0};
    bool open_ = false;
    bool seen_ = false;  // painted since it opened
};

}  // namespace lumivid
