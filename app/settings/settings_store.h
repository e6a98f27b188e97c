#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

namespace lumivid {

// The application's preferences store (QSettings under the organisation and application name
// "Lumivid"), with a signal for every key written through it, so that a running part of the
// application (the recorder's countdown option) follows a change made in Settings at once.
// Keys stay absent until a control writes them; readers apply their own defaults.
class SettingsStore : public QObject {
    Q_OBJECT

public:
    // The keys, as the product names them.
    static constexpr const char* captureFPS = "captureFPS";
    static constexpr const char* useHEVC = "useHEVC";
    static constexpr const char* countdown = "countdown";
    static constexpr const char* defaultZoom = "defaultZoom";
    static constexpr const char* defaultAspect = "defaultAspect";
    static constexpr const char* settingsTab = "settingsTab";
    static constexpr const char* exportFolder = "exportFolder";
    static constexpr const char* welcomeDone = "welcomeDone";
    static constexpr const char* sawOnboarding = "sawOnboarding";

    static SettingsStore& shared();

    // The stored value, or none when the key is absent.
    std::optional<QVariant> value(const QString& key) const;
    bool contains(const QString& key) const { return value(key).has_value(); }
    // Boolean, integer, double and text readers with the caller's default for an absent key or
    // a stored value of the wrong kind.
    bool boolValue(const QString& key, bool fallback) const;
    int intValue(const QString& key, int fallback) const;
    double doubleValue(const QString& key, double fallback) const;
    QString textValue(const QString& key, const QString& fallback) const;

    // Writes at once (synced), then tells listeners.
    void setValue(const QString& key, const QVariant& value);

signals:
    void changed(const QString& key);
};

}  // namespace lumivid
