#include "app/polish/toaster.h"

#include <QCoreApplication>
#include <QPointer>

#include "app/polish/motion.h"
#include "app/polish/reduced_motion.h"
#include "app/polish/with_motion.h"

namespace lumivid {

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
    toast.id = QUuid::createUuid();
    toast.text = text;
    toast.symbol = symbol;
    toast.tint = tint;
    toast.actionTitle = std::move(actionTitle);
    toast.action = std::move(action);
    const std::int64_t delayMs = toast.hasAction() ? hideDelayWithActionMs : hideDelayMs;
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
