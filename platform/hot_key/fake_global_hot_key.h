#pragma once

#include <optional>
#include <vector>

#include <QCoreApplication>
#include <QMetaObject>

#include "platform/hot_key/global_hot_key.h"

namespace lumivid {

// A hot key pressed by the test. press() posts to the main thread like the real key, so the
// action runs when the test processes events (and the latest action set is the one that
// runs); without an application object it runs at once.
class FakeGlobalHotKey final : public GlobalHotKey {
public:
    void setAction(Action action) override { action_ = std::move(action); }
    // Bound at once, as on X11, unless the test asked for a desktop that answers later.
    Status registerKey(const KeyCombination& key) override {
        registrations.push_back(key);
        registered.reset();
        if (grabFailure) {
            setBinding({HotKeyBinding::State::refused, {}, grabFailure->message});
            return *grabFailure;
        }
        registered = key;
        setBinding(answersLater ? HotKeyBinding{HotKeyBinding::State::asking, {}, {}}
                                : HotKeyBinding{HotKeyBinding::State::bound, key.text(), {}});
        return success();
    }
    void unregisterKey() override {
        registered.reset();
        setBinding({});
    }

    // The desktop's later answer, or the user's change of the key in the desktop's settings.
    void answer(HotKeyBinding binding) {
        if (binding.state != HotKeyBinding::State::bound) registered.reset();
        setBinding(std::move(binding));
    }

    // A press of `key`; does nothing unless it is the registered one.
    void press(const KeyCombination& key = KeyCombination::recorderToggle()) {
        if (registered != key) return;
        auto run = [this] {
            if (action_) action_();
        };
        if (QCoreApplication::instance() != nullptr)
            QMetaObject::invokeMethod(QCoreApplication::instance(), run, Qt::QueuedConnection);
        else
            run();
    }

    std::optional<KeyCombination> registered;
    std::vector<KeyCombination> registrations;
    std::optional<Error> grabFailure;
    bool answersLater = false;

private:
    Action action_;
};

}  // namespace lumivid
