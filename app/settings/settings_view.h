#pragma once

#include <QWidget>

class QTabWidget;

namespace lumivid {

class AboutTab;
class GeneralTab;
class SettingsContext;
class SettingsStore;
class StorageTab;
class UpdatesTab;

// The Settings window: General, Storage, About and Updates tabs in a 560 × 470 window that
// follows the desktop's light or dark look, tinted with the adaptive accent, and its text size
// where the desktop's is larger than the interface's. The window grows with its text, wider as
// the text grows and as tall as its fullest tab needs, up to the screen's free area; a tab that
// still does not fit scrolls. The selected tab is stored ("settingsTab"), so the window reopens
// on the tab last shown.
class SettingsView : public QWidget {
    Q_OBJECT

public:
    SettingsView(SettingsContext& context, SettingsStore& store, QWidget* parent = nullptr);

    // The window's size at the interface's own text size: the least it ever is.
    static constexpr int fixedWidth = 560;
    static constexpr int fixedHeight = 470;

    // The window's text: the interface's face at the desktop's text size (`desktop`) where that
    // is larger than the interface's body text, else the body text itself.
    static QFont fontFor(const QFont& desktop);

    // The tags in tab order: "general", "storage", "about", "updates".
    static const QStringList& tags();

    QTabWidget* tabs() const { return tabs_; }
    QString currentTag() const;
    GeneralTab* general() const { return general_; }
    StorageTab* storage() const { return storage_; }
    AboutTab* about() const { return about_; }
    QWidget* updates() const { return updates_; }
    // The Updates tab when this build has an updater, else null.
    UpdatesTab* updatesTab() const;

    // Brings the window up centred on `window` (its client area on the other's), or centred on
    // the screen when there is no such window on screen; kept inside the screen either way. A
    // window already open comes forward where it is.
    void showCentredOn(const QWidget* window);

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Sizes the window for its text, within the free area of the screen it is on.
    void fitToContent();
    void placeOver(const QWidget* window);
    void applyTint();
    void setTabIcons();

    SettingsStore& store_;
    QTabWidget* tabs_ = nullptr;
    GeneralTab* general_ = nullptr;
    StorageTab* storage_ = nullptr;
    AboutTab* about_ = nullptr;
    QWidget* updates_ = nullptr;
    bool tinting_ = false;
    bool fitting_ = false;
};

}  // namespace lumivid
