#include "pivora/window_host.h"

#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace pivora {

namespace {

// The windows live as long as the application. So does their registry: it is never destroyed,
// so at exit (and to the leak checker) every window is still held by it.
QHash<QString, QPointer<QWidget>>& windows() {
    static auto* registry = new QHash<QString, QPointer<QWidget>>;
    return *registry;
}

void bringForward(QWidget* window, WindowHost::Activation activation) {
    const bool activate = activation == WindowHost::Activation::activate;
    window->setAttribute(Qt::WA_ShowWithoutActivating, !activate);
    window->show();
    window->raise();
    if (activate) window->activateWindow();
}

}  // namespace

void WindowHost::show(const QString& id, const QString& title, QSize size, const std::function<QWidget*()>& content,
                      Activation activation) {
    if (QWidget* existing = windows().value(id); existing != nullptr && existing->isVisible()) {
        bringForward(existing, activation);
        return;
    }
    if (QWidget* old = windows().value(id)) old->deleteLater();

    auto* window = new QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                            Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint);
    window->setObjectName(id);
    window->setWindowTitle(title);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    // Fixed width; the height follows the content as it grows and shrinks.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    QWidget* view = content();
    view->setFixedWidth(size.width());
    layout->addWidget(view);
    window->adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    windows().insert(id, window);
    bringForward(window, activation);
}

void WindowHost::close(const QString& id) {
    if (QWidget* window = windows().value(id)) window->close();
}

QWidget* WindowHost::window(const QString& id) { return windows().value(id); }

}  // namespace pivora
