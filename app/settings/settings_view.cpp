#include "app/settings/settings_view.h"

#include <QEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/settings/about_tab.h"
#include "app/settings/form_section.h"
#include "app/settings/general_tab.h"
#include "app/settings/scrolling_body.h"
#include "app/settings/settings_context.h"
#include "app/settings/settings_store.h"
#include "app/settings/storage_tab.h"
#include "app/settings/updates_tab.h"
#include "app/theme/fonts.h"
#include "app/theme/ink.h"
#include "app/theme/symbols.h"
#include "app/theme/typo.h"
#include "app/theme/window_requests.h"

namespace lumivid {

namespace {

constexpr int kSymbolSide = 18;

QPixmap symbolPixmap(const QString& name, const QColor& colour) {
    QPixmap pixmap(QSize(kSymbolSide, kSymbolSide) * 2);
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    Symbols::draw(painter, QRectF(0, 0, kSymbolSide, kSymbolSide), name, colour, 14);
    return pixmap;
}

// The symbol in the window's text colour, and in its accent on the chosen tab.
QIcon symbolIcon(const QString& name, const QPalette& palette) {
    QIcon icon(symbolPixmap(name, palette.color(QPalette::WindowText)));
    icon.addPixmap(symbolPixmap(name, palette.color(QPalette::Highlight)), QIcon::Selected);
    return icon;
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
    setFont(fontFor(QFontDatabase::systemFont(QFontDatabase::GeneralFont)));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    // The application's style draws the tabs: centred over the page, each symbol above its title.
    tabs_ = new QTabWidget(this);
    tabs_->setIconSize(QSize(kSymbolSide, kSymbolSide));
    general_ = new GeneralTab(context, store, tabs_);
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
    // The tab follows the stored choice wherever it is written, as it does at opening.
    connect(&store_, &SettingsStore::changed, this, [this](const QString& key) {
        if (!SettingsStore::is(key, SettingsStore::settingsTab)) return;
        const int chosen = tags().indexOf(store_.value(SettingsStore::settingsTab));
        if (chosen >= 0 && chosen != tabs_->currentIndex()) tabs_->setCurrentIndex(chosen);
    });
}

QFont SettingsView::fontFor(const QFont& desktop) {
    const qreal body = Fonts::size(Typo::body());
    const qreal wanted = Fonts::size(desktop);
    if (!(wanted > body)) return Typo::body();
    return Fonts::font(FontDesign::text, wanted);
}

void SettingsView::fitToContent() {
    // Measured as laid out on the screen: the window fits itself once it shows.
    if (fitting_ || tabs_ == nullptr || !isVisible()) return;
    fitting_ = true;
    // Wider in step with the text, so each row keeps the room it has at the interface's size.
    const qreal scale = std::max<qreal>(1.0, Fonts::size(font()) / Fonts::size(Typo::body()));
    int width = std::max(fixedWidth, int(std::ceil(fixedWidth * scale)));
    const QScreen* shownOn = screen();
    const QRect room = shownOn != nullptr ? shownOn->availableGeometry() : QRect();
    // What lies around a tab's page (the margins, the tab bar, the page's frame), measured.
    setFixedSize(width, fixedHeight);
    layout()->activate();
    QWidget* page = tabs_->currentWidget();
    const QSize around = size() - page->size();
    int pageHeight = 0;
    for (int i = 0; i < tabs_->count(); ++i) {
        QWidget* tab = tabs_->widget(i);
        QWidget* body = bodyOf(tab);
        QWidget* content = body != nullptr ? body : tab;
        // Never narrower than what the content's rows need side by side.
        width = std::max(width, content->minimumSizeHint().width() + around.width());
        const int inner = width - around.width();
        const int wanted = content->hasHeightForWidth() ? content->heightForWidth(inner) : -1;
        pageHeight = std::max(pageHeight, wanted > 0 ? wanted : content->sizeHint().height());
    }
    int height = std::max(fixedHeight, pageHeight + around.height());
    // Within the screen's free area; what is still taller scrolls inside its tab.
    if (!room.isEmpty()) {
        width = std::min(width, std::max(fixedWidth, room.width()));
        height = std::min(height, std::max(fixedHeight, room.height()));
    }
    setFixedSize(width, height);
    fitting_ = false;
}

void SettingsView::showEvent(QShowEvent* event) {
    // The screen it opens on sets how tall it may be.
    fitToContent();
    QWidget::showEvent(event);
}

QString SettingsView::currentTag() const { return tags().value(tabs_->currentIndex()); }

UpdatesTab* SettingsView::updatesTab() const { return qobject_cast<UpdatesTab*>(updates_); }

void SettingsView::showCentredOn(const QWidget* window) {
    // Already open: it comes forward where the user left it.
    if (!isVisible()) placeOver(window);
    show();
    raiseWindow(*this);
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
    // Text of another size: the rows take their new heights first, then the window fits them.
    if (event->type() == QEvent::FontChange) fitToContent();
    // The desktop's text size changed.
    if (event->type() == QEvent::ThemeChange) setFont(fontFor(QFontDatabase::systemFont(QFontDatabase::GeneralFont)));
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
    for (int i = 0; i < tabs_->count() && i < kSymbols.size(); ++i)
        tabs_->setTabIcon(i, symbolIcon(kSymbols[i], palette()));
}

}  // namespace lumivid
