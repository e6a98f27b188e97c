#include "app/theme/sheet.h"

#include <algorithm>
#include <cmath>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QTimer>

#include <utility>

#include "app/polish/motion.h"
#include "app/polish/reduced_motion.h"
#include "app/theme/click_sequence_guard.h"
#include "app/theme/ink.h"
#include "app/theme/radius.h"

namespace lumivid {

namespace {

// What a window blocked by a sheet must not take: anything the user does with the pointer or
// the keyboard. Paint, layout and focus bookkeeping go through.
bool isInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::TabletMove:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: return true;
        default: return false;
    }
}

// The panel's soft shadow: this many widening rings, dropped this far.
constexpr int kShadowSteps = 14;
constexpr int kShadowDrop = 6;

QRegion roundedRegion(const QSize& size, qreal radius) {
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius, radius);
    return QRegion(path.toFillPolygon().toPolygon());
}

}  // namespace

Sheet::Sheet(QWidget* content, std::function<void()> onClosed, QWidget* window)
    : QWidget(window->window()), window_(window->window()), content_(content), onClosed_(std::move(onClosed)) {
    setObjectName(QStringLiteral("sheet"));
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    content_->setParent(this);
    setWindowTitle(content_->windowTitle());
    shownHeight_.setOnFrame([this] { showPanel(); });
    hide();
}

Sheet::~Sheet() { restoreWindowShortcuts(); }

QRect Sheet::panelGeometry() const { return shownPanel_.translated(pos()); }

Sheet* Sheet::topSheet(const QWidget* window) {
    if (window == nullptr) return nullptr;
    const QObjectList& children = window->window()->children();
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        auto* sheet = qobject_cast<Sheet*>(*it);
        if (sheet != nullptr && sheet->isOpen()) return sheet;
    }
    return nullptr;
}

void Sheet::open() {
    if (open_) return;
    open_ = true;
    seen_ = false;
    placeContent(Placing::centre);
    raise();
    show();
    ClickSequenceGuard::watch(window_);
    qApp->installEventFilter(this);
    QWidget* focus = QApplication::focusWidget();
    if (focus != nullptr && focus->window() == window_ && !holds(focus)) focusBefore_ = focus;
    content_->setFocus(Qt::OtherFocusReason);
}

void Sheet::done(int result) {
    if (!open_) return;
    open_ = false;
    qApp->removeEventFilter(this);
    restoreWindowShortcuts();
    hide();
    // The window under the sheet takes none of the click that closed it (a double click on its
    // button).
    ClickSequenceGuard::replaced(window_);
    if (focusBefore_ && Sheet::topSheet(window_) == nullptr) focusBefore_->setFocus(Qt::OtherFocusReason);
    const QPointer<Sheet> self(this);
    emit finished(result);
    // Whoever presented the sheet may take its window, and the sheet with it, away.
    if (auto onClosed = std::exchange(onClosed_, nullptr)) onClosed();
    if (self) deleteLater();
}

void Sheet::placeContent(Placing placing) {
    setGeometry(window_->rect());
    const QSize room = (size() - QSize(2 * edgeMargin, 2 * edgeMargin)).expandedTo(QSize(1, 1));
    const QSize wanted = content_->sizeHint().expandedTo(content_->minimumSize()).boundedTo(content_->maximumSize());
    const QSize panel = wanted.boundedTo(room);
    // Centred on the whole window, menu bar included, as the user sees it.
    const int left = (width() - panel.width()) / 2;
    int top = (height() - panel.height()) / 2;
    // What the user has already seen stays where it is: the top edge holds, unless the panel
    // would then run out of the window. A content still settling before the first picture is
    // centred anew.
    const bool follows = placing == Placing::follow && seen_ && panelTarget_.isValid();
    if (follows) top = std::max(edgeMargin, std::min(panelTarget_.top(), height() - edgeMargin - panel.height()));
    const QRect target(QPoint(left, top), panel);
    // A change inside the content that leaves its size alone (a counter ticking) costs no
    // new mask and no repaint of the whole window.
    if (target == panelTarget_ && !content_->mask().isEmpty()) return;
    const bool grows = follows && target.topLeft() == shownPanel_.topLeft() && target.width() == shownPanel_.width() &&
                       target.height() != shownPanel_.height() && !reducedMotion();
    panelTarget_ = target;
    if (grows) {
        // The content is laid out at the taller of its two heights until the panel comes to
        // rest, so neither what leaves nor what comes is squeezed on the way.
        contentHeight_ = std::max({contentHeight_, shownPanel_.height(), target.height()});
        shownHeight_.animateTo(target.height(), Motion::spring());
    } else {
        shownHeight_.jumpTo(target.height());
    }
    showPanel();
}

void Sheet::showPanel() {
    const bool moving = shownHeight_.isRunning();
    if (!moving) contentHeight_ = panelTarget_.height();
    const int height = moving ? std::max(1, int(std::lround(shownHeight_.value()))) : panelTarget_.height();
    const QRect shown(panelTarget_.topLeft(), QSize(panelTarget_.width(), height));
    const QRect contentRect(panelTarget_.topLeft(),
                            QSize(panelTarget_.width(), std::max(contentHeight_, panelTarget_.height())));
    if (content_->geometry() != contentRect) content_->setGeometry(contentRect);
    if (shown == shownPanel_ && !content_->mask().isEmpty()) return;
    const QRect before = shownPanel_;
    shownPanel_ = shown;
    content_->setMask(roundedRegion(shown.size(), Radius::card));
    if (before.topLeft() != shown.topLeft() || before.width() != shown.width()) {
        update();
        return;
    }
    // Only the bottom edge moved: its rounded corners and its shadow, old and new.
    const int from = std::min(before.bottom(), shown.bottom()) - int(std::ceil(Radius::card)) - 2;
    const int to = std::max(before.bottom(), shown.bottom()) + kShadowSteps + kShadowDrop + 2;
    update(QRect(shown.left() - kShadowSteps - 2, from, shown.width() + 2 * kShadowSteps + 4, to - from + 1));
}

bool Sheet::holds(const QObject* object) const {
    const auto* widget = qobject_cast<const QWidget*>(object);
    return widget != nullptr && (widget == this || isAncestorOf(widget));
}

bool Sheet::ownsKey(const QKeyEvent& key) const {
    // Ctrl, Alt and Meta make commands, which go on reaching the application's own shortcuts.
    const Qt::KeyboardModifiers typed = key.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (typed != Qt::NoModifier) return false;
    const QKeySequence asTyped(key.keyCombination());
    const QKeySequence withoutKeypad(QKeyCombination(key.modifiers() & ~Qt::KeypadModifier, Qt::Key(key.key())));
    return !bindsOwnShortcut(asTyped) && !bindsOwnShortcut(withoutKeypad);
}

bool Sheet::bindsOwnShortcut(const QKeySequence& keys) const {
    const auto shortcuts = findChildren<QShortcut*>();
    const auto actions = findChildren<QAction*>();
    const auto buttons = findChildren<QAbstractButton*>();
    return std::any_of(shortcuts.begin(), shortcuts.end(),
                       [&](const QShortcut* s) { return s->isEnabled() && s->keys().contains(keys); }) ||
           std::any_of(actions.begin(), actions.end(),
                       [&](const QAction* a) { return a->isEnabled() && a->shortcuts().contains(keys); }) ||
           std::any_of(buttons.begin(), buttons.end(),
                       [&](const QAbstractButton* b) { return b->isEnabled() && b->shortcut() == keys; });
}

void Sheet::quietWindowShortcuts(const QKeyEvent& key) {
    // Two shortcuts of one key that both apply are ambiguous, and Qt fires neither of them: a
    // shortcut of the window behind (the editor's Esc) would cost the sheet its own (the welcome
    // tour's Esc). The window's shortcuts of that key step aside until the key has been handled.
    const QKeySequence asTyped(key.keyCombination());
    const QKeySequence withoutKeypad(QKeyCombination(key.modifiers() & ~Qt::KeypadModifier, Qt::Key(key.key())));
    const auto shortcuts = window_->findChildren<QShortcut*>();
    for (QShortcut* shortcut : shortcuts) {
        if (!shortcut->isEnabled() || holds(shortcut->parent()) || shortcut->context() == Qt::ApplicationShortcut)
            continue;
        if (!shortcut->keys().contains(asTyped) && !shortcut->keys().contains(withoutKeypad)) continue;
        shortcut->setEnabled(false);
        quieted_.emplace_back(shortcut);
    }
    // Qt looks for the shortcut right after this question, before the event loop runs again.
    if (!quieted_.empty()) QTimer::singleShot(0, this, &Sheet::restoreWindowShortcuts);
}

void Sheet::restoreWindowShortcuts() {
    for (const QPointer<QShortcut>& shortcut : std::exchange(quieted_, {})) {
        if (shortcut) shortcut->setEnabled(true);
    }
}

bool Sheet::refuses(QObject* receiver, const QEvent* event) const {
    if (!isInput(event->type()) || topSheet(window_) != this) return false;
    if (event->type() == QEvent::Shortcut) {
        // A shortcut of the window behind (its menus' included) would act on what the sheet
        // covers; the application's own shortcuts and the sheet's still work.
        if (QApplication::activeWindow() != window_) return false;
        if (const auto* shortcut = qobject_cast<const QShortcut*>(receiver)) {
            return shortcut->context() != Qt::ApplicationShortcut && !holds(shortcut->parent());
        }
        if (const auto* action = qobject_cast<const QAction*>(receiver)) {
            if (action->shortcutContext() == Qt::ApplicationShortcut) return false;
            const QList<QObject*> owners = action->associatedObjects();
            return std::none_of(owners.begin(), owners.end(), [this](const QObject* owner) { return holds(owner); });
        }
        return false;
    }
    const auto* widget = qobject_cast<const QWidget*>(receiver);
    return widget != nullptr && widget->window() == window_ && !holds(widget);
}

bool Sheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Resize) placeContent(Placing::centre);
    // The content's own layout changed, or the size it asks for.
    if ((watched == content_ || watched == this) && event->type() == QEvent::LayoutRequest) {
        placeContent(Placing::follow);
    }
    if (open_ && event->type() == QEvent::FocusIn && topSheet(window_) == this) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (holds(widget)) {
            focusInside_ = widget;
        } else if (widget != nullptr && widget->window() == window_) {
            // A press on the window behind hands it the focus before anyone can refuse the
            // press; the keyboard stays with the sheet.
            (focusInside_ ? focusInside_.data() : content_)->setFocus(Qt::OtherFocusReason);
        }
    }
    return open_ && refuses(watched, event);
}

bool Sheet::event(QEvent* event) {
    // Asked on the way up from the control with the focus, after every control on the way let
    // the key go: taken here, the key comes back as a key press along the same way instead of
    // firing the window's shortcut (the editor's Esc would otherwise take it, and the refused
    // shortcut would then swallow it).
    if (event->type() == QEvent::ShortcutOverride && open_ && topSheet(window_) == this) {
        const auto& key = *static_cast<QKeyEvent*>(event);
        if (ownsKey(key)) {
            event->accept();
            return true;
        }
        // A key the sheet's own shortcut binds: that shortcut takes it, not the window's.
        if ((key.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == Qt::NoModifier) quietWindowShortcuts(key);
    }
    return QWidget::event(event);
}

void Sheet::paintEvent(QPaintEvent* event) {
    seen_ = true;
    if (shownHeight_.isRunning()) {
        // The panel's height changes every frame on its way: only the band around its bottom
        // edge is asked for, and drawn afresh rather than cached for one frame.
        QPainter painter(this);
        painter.setClipRegion(event->region());
        paintBackground(painter);
        return;
    }
    // The dimmed window, the panel's shadow and the panel change only when the sheet is placed
    // anew; drawn once then, a repaint inside the panel (a counter, a progress bar, a light
    // breathing sixty times a second) only copies the part it covers.
    const qreal scale = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * scale).toSize();
    if (background_.size() != pixels || backgroundPanel_ != shownPanel_) {
        background_ = QPixmap(pixels);
        background_.setDevicePixelRatio(scale);
        background_.fill(Qt::transparent);
        QPainter painter(&background_);
        paintBackground(painter);
        backgroundPanel_ = shownPanel_;
    }
    QPainter painter(this);
    const QRect dirty = event->rect();
    painter.drawPixmap(dirty, background_, QRectF(QPointF(dirty.topLeft()) * scale, QSizeF(dirty.size()) * scale));
}

void Sheet::paintBackground(QPainter& painter) const {
    painter.fillRect(rect(), QColor(0, 0, 0, int(dimOpacity * 255)));
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF panel(shownPanel_);
    // A soft shadow under the panel, so it reads as lifted off the dimmed window.
    painter.setPen(Qt::NoPen);
    for (int step = kShadowSteps; step > 0; --step) {
        painter.setBrush(QColor(0, 0, 0, 7));
        painter.drawRoundedRect(panel.adjusted(-step, -step + kShadowDrop, step, step + kShadowDrop),
                                Radius::card + step, Radius::card + step);
    }
    painter.setBrush(Ink::panel());
    painter.drawRoundedRect(panel, Radius::card, Radius::card);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Ink::hairlineStrong(), 1.0));
    painter.drawRoundedRect(panel.adjusted(-0.5, -0.5, 0.5, 0.5), Radius::card + 0.5, Radius::card + 0.5);
}

void Sheet::mousePressEvent(QMouseEvent* event) {
    // A click on the dimmed window is taken by the sheet, not passed to the window under it.
    event->accept();
}

void Sheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        reject();
        return;
    }
    event->accept();
}

void Sheet::closeEvent(QCloseEvent* event) {
    event->accept();
    done(Rejected);
}

bool Sheet::focusNextPrevChild(bool next) {
    // Tab goes round the sheet's controls and never out to the window behind.
    QWidget* start = QApplication::focusWidget();
    if (start == nullptr || !holds(start)) start = this;
    QWidget* candidate = start;
    do {
        candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
        if (candidate != this && holds(candidate) && candidate->isVisible() && candidate->isEnabled() &&
            (candidate->focusPolicy() & Qt::TabFocus) != 0 && candidate->focusProxy() == nullptr) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    } while (candidate != start);
    return true;
}

}  // namespace lumivid
