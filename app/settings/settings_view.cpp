#include "app/settings/settings_view.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProxyStyle>
#include <QScreen>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "app/settings/about_tab.h"
#include "app/settings/form_section.h"
#include "app/settings/general_tab.h"
#include "app/settings/settings_context.h"
#include "app/settings/settings_store.h"
#include "app/settings/storage_tab.h"
#include "app/settings/updates_tab.h"
#include "app/theme/ink.h"
#include "app/theme/symbols.h"

namespace lumivid {

namespace {

QIcon symbolIcon(const QString& name, const QColor& colour) {
    QPixmap pixmap(QSize(36, 36));
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    Symbols::draw(painter, QRectF(0, 0, 18, 18), name, colour, 13);
    return QIcon(pixmap);
}

// Where the updater's settings belong in a build without one.
QWidget* updatesPlaceholder(QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    auto* label = FormSection::secondaryLabel(QObject::tr("Updates are not available in this build."), box);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    return box;
}

// The desktop's own style, with the tab bar of a tab widget centred over its pages and the
// selected tab tinted with the window's accent, which marks it in a dark look as well as in a
// light one. Set on the tab widget alone, so its pages keep the window's palette and look.
class CentredTabsStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        if (hint == SH_TabBar_Alignment) return Qt::AlignCenter;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        QProxyStyle::drawControl(element, option, painter, widget);
        if (element != CE_TabBarTabShape || !(option->state & State_Selected)) return;
        QColor tint = option->palette.color(QPalette::Highlight);
        tint.setAlphaF(0.16f);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(tint);
        painter->drawRoundedRect(QRectF(option->rect).adjusted(2, 2, -2, -1), 3, 3);
        painter->restore();
    }
};

const QStringList kSymbols{QStringLiteral("gearshape"), QStringLiteral("externaldrive"), QStringLiteral("info.circle"),
                           QStringLiteral("checkmark.seal")};

}  // namespace

const QStringList& SettingsView::tags() {
    static const QStringList tags{QStringLiteral("general"), QStringLiteral("storage"), QStringLiteral("about"),
                                  QStringLiteral("updates")};
    return tags;
}

SettingsView::SettingsView(SettingsContext& context, SettingsStore& store, QWidget* parent)
    : QWidget(parent), store_(store) {
    setObjectName(QStringLiteral("settings"));
    setWindowTitle(tr("Settings"));
    setFixedSize(fixedWidth, fixedHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    tabs_ = new QTabWidget(this);
    // The tabs sit centred over the page, as a preferences window's toolbar does.
    auto* centred = new CentredTabsStyle;
    centred->setParent(tabs_);
    tabs_->setStyle(centred);
    tabs_->tabBar()->setStyle(centred);  // a style set on a widget does not reach its children
    general_ = new GeneralTab(store, tabs_);
    storage_ = new StorageTab(context, store, tabs_);
    about_ = new AboutTab(context, tabs_);
    if (pivora::Updater* updater = context.updater()) {
        updates_ = new UpdatesTab(*updater, tabs_);
    } else {
        updates_ = updatesPlaceholder(tabs_);
    }
    tabs_->addTab(general_, tr("General"));
    tabs_->addTab(storage_, tr("Storage"));
    tabs_->addTab(about_, tr("About"));
    tabs_->addTab(updates_, tr("Updates"));
    layout->addWidget(tabs_);
    applyTint();

    // A stored tag that names no tab shows General and rewrites nothing.
    const int stored = tags().indexOf(store_.value(SettingsStore::settingsTab));
    tabs_->setCurrentIndex(stored < 0 ? 0 : stored);
    connect(tabs_, &QTabWidget::currentChanged, this,
            [this](int index) { store_.setValue(SettingsStore::settingsTab, tags().value(index)); });
}

QString SettingsView::currentTag() const { return tags().value(tabs_->currentIndex()); }

UpdatesTab* SettingsView::updatesTab() const { return qobject_cast<UpdatesTab*>(updates_); }

void SettingsView::showCentredOn(const QWidget* window) {
    // Already open: it comes forward where the user left it.
    if (!isVisible()) placeOver(window);
    show();
    raise();
    activateWindow();
}

void SettingsView::placeOver(const QWidget* window) {
    const bool onScreen = window != nullptr && window->isVisible() && !window->isMinimized();
    const QScreen* screen = onScreen ? window->screen() : QGuiApplication::primaryScreen();
    QRect place(QPoint(), size());
    place.moveCenter(onScreen ? window->geometry().center() : screen->availableGeometry().center());
    // A window near the screen's edge: the whole of Settings stays on the screen.
    if (screen != nullptr) {
        const QRect room = screen->availableGeometry();
        place.moveLeft(std::clamp(place.left(), room.left(), std::max(room.left(), room.right() - place.width() + 1)));
        place.moveTop(std::clamp(place.top(), room.top(), std::max(room.top(), room.bottom() - place.height() + 1)));
    }
    setGeometry(place);
}

void SettingsView::keyPressEvent(QKeyEvent* event) {
    // Esc closes the window, as it closes every sheet and panel of the application.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SettingsView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange && !tinting_) applyTint();
    QWidget::changeEvent(event);
}

void SettingsView::applyTint() {
    // The window keeps the desktop's look; only its accent is the application's, matched to
    // whether that look is light or dark.
    tinting_ = true;
    QPalette tinted = palette();
    const QColor accent = Ink::adaptiveAccent(Ink::appearanceOf(tinted));
    tinted.setColor(QPalette::Highlight, accent);
    tinted.setColor(QPalette::Link, accent);
    FormSection::setSecondaryColor(tinted);
    setPalette(tinted);
    tinting_ = false;
    setTabIcons();
}

void SettingsView::setTabIcons() {
    if (tabs_ == nullptr) return;
    const QColor colour = palette().color(QPalette::WindowText);
    for (int i = 0; i < tabs_->count() && i < kSymbols.size(); ++i)
        tabs_->setTabIcon(i, symbolIcon(kSymbols[i], colour));
}

}  // namespace lumivid
