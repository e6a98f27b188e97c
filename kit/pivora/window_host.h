#pragma once

#include <QSize>
#include <QString>

#include <functional>

class QWidget;

namespace pivora {

// The kit's registry of its floating windows by identifier. A closed window stays registered
// (hidden, not deleted); showing the same identifier again builds a fresh one.
class WindowHost {
public:
    WindowHost() = delete;

    // Whether showing a window gives it the keyboard. A window that opens by itself must not:
    // the user may be typing into another one.
    enum class Activation { activate, withoutActivating };

    // Brings the visible window registered under `id` to the front, or builds a new one around
    // `content()`: a titled, closable, non-resizable window that stays on top, `size.width()`
    // wide, whose height follows its content, centred on the screen.
    static void show(const QString& id, const QString& title, QSize size, const std::function<QWidget*()>& content,
                     Activation activation = Activation::activate);

    // Closes the window registered under `id`, if any; the entry stays.
    static void close(const QString& id);

    // The window registered under `id`, or null; for the shell and for tests.
    static QWidget* window(const QString& id);
};

}  // namespace pivora
