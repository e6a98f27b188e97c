/*
 * Keeps three recorder switches in step with their stored settings. Each is read when the object
 * is made and written back by set(). It also follows a change the store reports for its key, so
 * changed() fires once for each real flip, whichever side made it.
 */
#include "app/recorder/recording_options.h"

#include "app/settings/settings_store.h"

namespace lumivid {

RecordingOptions::RecordingOptions(SettingsStore& settings, QObject* parent)
    : QObject(parent),
      settings_(settings),
      micOn_(settings.value(SettingsStore::recordMic)),
      cameraOn_(settings.value(SettingsStore::recordCamera)),
      countdownOn_(settings.value(SettingsStore::countdown)) {
    connect(&settings_, &SettingsStore::changed, this, [this](const QString& key) {
        const auto follow = [&](bool& option, BoolSetting setting) {
            if (!SettingsStore::is(key, setting)) return;
            const bool stored = settings_.value(setting);
            // An unchanged value is skipped, so the store's news of set()'s own write does not
            // emit changed() a second time.
            if (stored == option) return;
            option = stored;
            emit changed();
        };
        follow(micOn_, SettingsStore::recordMic);
        follow(cameraOn_, SettingsStore::recordCamera);
        follow(countdownOn_, SettingsStore::countdown);
    });
}

void RecordingOptions::set(bool& option, BoolSetting setting, bool on) {
    // Setting the value it already holds neither emits nor writes.
    if (on == option) return;
    option = on;
    emit changed();
    // Written after the change is shown; the store's news of it then finds nothing to follow.
    settings_.setValue(setting, on);
}

void RecordingOptions::setMicOn(bool on) { set(micOn_, SettingsStore::recordMic, on); }

void RecordingOptions::setCameraOn(bool on) { set(cameraOn_, SettingsStore::recordCamera, on); }

void RecordingOptions::setCountdownOn(bool on) { set(countdownOn_, SettingsStore::countdown, on); }

}  // namespace lumivid
