#include "app/polish/toaster.h"

#include <algorithm>

#include <QCoreApplication>
#include <QPointer>

#include "app/polish/motion.h"
#include "app/polish/reduced_motion.h"
#include "app/polish/with_motion.h"

namespace lumivid {

std::int64_t Toaster::readingTimeMs(const QString& text) {
    // Some four words a second, after a moment to notice the toast: a short toast keeps the
    // usual time; a reason of a few lines stays until it can be read, though never for long.
    constexpr std::int64_t kNoticeMs = 1500;
    constexpr std::int64_t kPerWordMs = 250;
    constexpr std::int64_t kLongestMs = 12000;
    const auto words = std::int64_t(text.split(QLatin1Char(' '), Qt::SkipEmptyParts).size());
    return std::min(kLongestMs, kNoticeMs + words * kPerWordMs);
}

namespace {

const Animation& presenterAnimation() { return reducedMotion() ? Motion::fade() : Motion::spring(); }

}  // namespace

Toaster::Toaster(Clock& clock, QObject* parent) : QObject(parent), clock_(clock) {}

Toaster::~Toaster() {
    if (hideTask_) {
        clock_.cancel(*hideTask_);
    }
}

Toaster& Toaster::shared() {
    // Lives as long as the application object, which is the whole run.
    static QPointer<Toaster> toaster;
    if (toaster.isNull()) {
        toaster = new Toaster(Clock::system(), QCoreApplication::instance());
    }
    return *toaster;
}

void Toaster::show(const QString& text, const QString& symbol, const QColor& tint, std::optional<QString> actionTitle,
                   std::function<void()> action) {
    Toast toast;
    toast.text = text;
    toast.symbol = symbol;
    toast.tint = tint;
    toast.actionTitle = std::move(actionTitle);
    toast.action = std::move(action);
    show(std::move(toast));
}

void Toaster::show(Toast toast) {
    toast.id = QUuid::createUuid();
    const std::int64_t delayMs = std::max(toast.hasAction() ? hideDelayWithActionMs : hideDelayMs,
                                          readingTimeMs(toast.text));
    setCurrent(std::move(toast), presenterAnimation());

    if (hideTask_) {
        clock_.cancel(*hideTask_);
    }
    const QPointer<Toaster> self(this);
    hideTask_ = clock_.schedule(delayMs, [self] {
        if (self.isNull()) {
            return;
        }
        self->hideTask_.reset();
        withMotion([&] { self->setCurrent(std::nullopt, *MotionTransaction::current()); });
    });
}

void Toaster::dismiss() { setCurrent(std::nullopt, presenterAnimation()); }

void Toaster::dismiss(QUuid id) {
    if (current_ && current_->id == id) dismiss();
}

void Toaster::triggerAction(QUuid id) {
    if (!current_ || current_->id != id || !current_->action) {
        return;
    }
    // Copies, id included: the action may replace the toast that owns them.
    const std::function<void()> action = current_->action;
    action();
    if (current_ && current_->id == id) {
        dismiss();
    }
}

void Toaster::setCurrent(std::optional<Toast> toast, const Animation& animation) {
    current_ = std::move(toast);
    emit currentChanged(animation);
}

}  // namespace lumivid
