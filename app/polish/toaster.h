#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <optional>

#include "app/polish/animation.h"
#include "app/polish/clock.h"

namespace lumivid {

// Short feedback near the bottom of the window: one toast at a time, each hiding itself after
// a few seconds. Controllers and views call show() on the presenter they are handed; ToastHost
// draws it.
class Toaster : public QObject {
    Q_OBJECT

public:
    struct Toast {
        QUuid id;
        QString text;
        QString symbol;  // symbol name, see Symbols
        QColor tint;
        std::optional<QString> actionTitle;
        std::function<void()> action;
        // A file the words speak of (a recovery copy they say is kept): a toast kept for the next
        // start shows only while it is still there. Empty for most.
        QString needs;
        // The words shown in its place when that file is gone by then; none shows nothing.
        QString withoutIt;

        bool hasAction() const { return static_cast<bool>(action); }
        // The button needs both a title to show and something to run.
        bool showsButton() const { return actionTitle.has_value() && hasAction(); }
        // Toasts are told apart by identity only.
        bool operator==(const Toast& other) const { return id == other.id; }
    };

    static constexpr std::int64_t hideDelayMs = 2600;
    // A toast with something to undo stays long enough to reach for it.
    static constexpr std::int64_t hideDelayWithActionMs = 5000;
    // How long a toast with `text` takes to read; a toast never hides sooner.
    static std::int64_t readingTimeMs(const QString& text);

    explicit Toaster(Clock& clock = Clock::system(), QObject* parent = nullptr);
    ~Toaster() override;

    static Toaster& shared();

    const std::optional<Toast>& current() const { return current_; }

    void show(const QString& text, const QString& symbol, const QColor& tint,
              std::optional<QString> actionTitle = std::nullopt, std::function<void()> action = {});
    // The same, for a toast made by its teller; it gets an identity of its own here.
    void show(Toast toast);
    // Hides the toast at once; the pending automatic hide stays and later changes nothing.
    void dismiss();
    // The same for toast `id` only, while it is the one on show: what it said is no longer so.
    void dismiss(QUuid id);
    // The action button of toast `id`: runs its action, then hides the toast unless the action
    // has put up a toast of its own, which then stays for its full time.
    void triggerAction(QUuid id);

signals:
    // `current` changed; hosts move their pill with `animation`.
    void currentChanged(const lumivid::Animation& animation);

private:
    void setCurrent(std::optional<Toast> toast, const Animation& animation);

    Clock& clock_;
    std::optional<Toast> current_;
    std::optional<Clock::TimerId> hideTask_;
};

}  // namespace lumivid
