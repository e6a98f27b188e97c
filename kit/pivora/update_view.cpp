/*
 * Builds a fixed frame of the icon, title, detail layout and button row once, then on every
 * phaseChanged refresh empties the detail and the buttons and refills them for the updater's
 * phase. After each rebuild, markDefault gives the buttons their default, prominence and focus
 * according to armed_. The view is armed by a press on itself, by a press on any button through
 * the event filter, or by Updater::showWindow when the user opened the window. Hiding the view
 * while it shows a failure tells the updater the notice was seen, which releases the automatic
 * checks it held back.
 */
#include "pivora/update_view.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QUrl>
#include <QVBoxLayout>

#include <functional>

#include "pivora/app_icon_view.h"
#include "pivora/https_only.h"
#include "pivora/kit_button.h"
#include "pivora/kit_progress_bar.h"
#include "pivora/kit_spinner.h"
#include "pivora/relative_time.h"
#include "pivora/updater.h"
#include "pivora/view_style.h"
#include "pivora/window_host.h"

namespace pivora {

namespace {

using Kind = Updater::Phase::Kind;

// Closes the window under the "update" key, the same key that Updater::showWindow opens it under;
// as a plain function it serves directly as a button action.
void closeWindow() { WindowHost::close(QStringLiteral("update")); }

QLabel* label(const QString& text) {
    auto* result = new QLabel(text);
    ViewStyle::centredWrapping(result);
    return result;
}

}  // namespace

UpdateView::UpdateView(Updater& updater, QWidget* parent) : QWidget(parent), updater_(updater) {
    setObjectName(QStringLiteral("updateView"));
    setAutoFillBackground(true);
    auto* stack = new QVBoxLayout(this);
    stack->setSpacing(14);
    stack->setContentsMargins(26, 30, 26, 20);
    stack->addWidget(new AppIconView(64), 0, Qt::AlignHCenter);

    title_ = new QLabel;
    title_->setObjectName(QStringLiteral("title"));
    QFont font = title_->font();
    font.setPixelSize(18);
    font.setBold(true);
    title_->setFont(font);
    ViewStyle::centredWrapping(title_);
    stack->addWidget(title_);

    // Only this layout and the button row are rebuilt by refresh; the icon and the title widget
    // stay for the view's lifetime.
    detail_ = new QVBoxLayout;
    detail_->setSpacing(8);
    stack->addLayout(detail_);

    // The row is its own widget so the whole group of buttons is centred as one.
    auto* buttonRow = new QWidget;
    buttons_ = new QHBoxLayout(buttonRow);
    buttons_->setContentsMargins(0, 0, 0, 0);
    stack->addSpacing(4);
    stack->addWidget(buttonRow, 0, Qt::AlignHCenter);

    // Return presses the last button of the row, as the window's default button, once armed.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WindowShortcut);
        // Searches from the end of the row, so with "Later" and "Restart Now" it is Restart Now
        // that is clicked, the same button markDefault makes the default.
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (!armed_) return;
            for (int k = buttons_->count() - 1; k >= 0; --k) {
                if (auto* button = qobject_cast<QPushButton*>(buttons_->itemAt(k)->widget())) {
                    button->click();
                    return;
                }
            }
        });
    }
    connect(&updater_, &Updater::phaseChanged, this, &UpdateView::refresh);
    // A window left behind by an updater that has gone must not reach it.
    connect(&updater_, &QObject::destroyed, this, [this] {
        updaterGone_ = true;
        setEnabled(false);
    });
    // Fills the view once now, before any phase change, so it is complete when first shown.
    refresh();
}

void UpdateView::arm() {
    armed_ = true;
    // Applied at once to the buttons that are there now; buttons made by later refreshes get the
    // armed state from the markDefault call at the end of refresh.
    markDefault();
}

void UpdateView::mousePressEvent(QMouseEvent* event) {
    arm();
    QWidget::mousePressEvent(event);
}

bool UpdateView::eventFilter(QObject* watched, QEvent* event) {
    // A press on a button is a click into the window too.
    if (event->type() == QEvent::MouseButtonPress) arm();
    return QWidget::eventFilter(watched, event);
}

void UpdateView::hideEvent(QHideEvent* event) {
    // A failure shown in a window the user closed has been seen.
    if (!updaterGone_ && updater_.phase().kind == Kind::failed) updater_.noticeSeen();
    QWidget::hideEvent(event);
}

void UpdateView::markDefault() {
    for (int k = 0; k < buttons_->count(); ++k) {
        if (auto* button = qobject_cast<KitButton*>(buttons_->itemAt(k)->widget())) {
            // With two buttons, count is 2, so only k == 1 can become the default and the
            // prominent one; with a single OK, that OK does.
            button->setDefault(armed_ && k == buttons_->count() - 1);
            // The last button is the window's main action, armed or not.
            button->setProminent(k == buttons_->count() - 1);
            // Until then Tab cannot reach a button, so Space typed for another window presses
            // nothing either.
            button->setFocusPolicy(armed_ ? Qt::StrongFocus : Qt::NoFocus);
        }
    }
}

void UpdateView::clearDetailAndButtons() {
    const auto empty = [](QLayout* layout, int keep) {
        while (layout->count() > keep) {
            // Items are taken from the end, so the loop stops once `keep` items remain.
            QLayoutItem* item = layout->takeAt(layout->count() - 1);
            // Later, not now: the button being clicked may be the one that changed the phase.
            if (QWidget* widget = item->widget()) {
                widget->hide();
                widget->deleteLater();
            }
            // This deletes only the layout's item; the widget it held goes through deleteLater
            // above.
            delete item;
        }
    };
    empty(detail_, 0);
    empty(buttons_, 0);
}

QLabel* UpdateView::addNotes() {
    const auto& feed = updater_.phase().feed;
    // Without release notes in the feed, the view says which version the user has, for example
    // "You have 1.0.".
    auto* notes =
        label(feed && feed->notes ? *feed->notes
                                  : QStringLiteral("You have ") + updater_.currentVersion() + QLatin1Char('.'));
    notes->setObjectName(QStringLiteral("notes"));
    ViewStyle::callout(notes);
    ViewStyle::secondary(notes);
    detail_->addWidget(notes);
    return notes;
}

void UpdateView::refresh() {
    clearDetailAndButtons();
    const Updater::Phase& phase = updater_.phase();
    const QString name = updater_.appName();
    const QString version = phase.feed ? phase.feed->version : QString();
    // Every button gets the event filter, so a press on it arms the view like a press on the
    // window.
    const auto addButton = [this](const QString& text, std::function<void()> action) {
        auto* button = new KitButton(text);
        button->installEventFilter(this);
        connect(button, &QPushButton::clicked, this, std::move(action));
        buttons_->addWidget(button);
        return button;
    };

    switch (phase.kind) {
        case Kind::idle: {
            // Nothing is running, so nothing spins: the version and, if known, the last check.
            title_->setText(name + QLatin1Char(' ') + updater_.currentVersion());
            if (const auto checked = updater_.lastChecked()) {
                auto* status = label(QStringLiteral("Last checked ") +
                                     relativeTime(*checked, QDateTime::currentDateTime()) + QLatin1Char('.'));
                ViewStyle::secondary(status);
                detail_->addWidget(status);
            }
            addButton(QStringLiteral("OK"), closeWindow);
            break;
        }
        case Kind::checking: {
            title_->setText(QStringLiteral("Checking for updates…"));
            auto* spinner = new KitSpinner;
            spinner->setObjectName(QStringLiteral("spinner"));
            detail_->addWidget(spinner, 0, Qt::AlignHCenter);
            addButton(QStringLiteral("OK"), closeWindow);
            break;
        }
        case Kind::upToDate: {
            title_->setText(QStringLiteral("You’re up to date"));
            auto* detail =
                label(name + QLatin1Char(' ') + updater_.currentVersion() + QStringLiteral(" is the newest version."));
            ViewStyle::secondary(detail);
            detail_->addWidget(detail);
            addButton(QStringLiteral("OK"), closeWindow);
            break;
        }
        case Kind::available: {
            // The feed is copied so that the button actions below still hold it after the phase,
            // and with it phase.feed, has changed.
            const UpdateFeed feed = *phase.feed;
            title_->setText(name + QLatin1Char(' ') + version + QStringLiteral(" is available"));
            addNotes();
            const bool inPlace = updater_.canInstallInPlace();
            if (!inPlace) {
                auto* move = label(QStringLiteral("Install ") + name +
                                   QStringLiteral(" in a folder of your own to get updates automatically."));
                move->setObjectName(QStringLiteral("moveCaption"));
                ViewStyle::caption(move);
                QPalette palette = move->palette();
                palette.setColor(QPalette::WindowText, QColor(255, 149, 0));
                move->setPalette(palette);
                detail_->addWidget(move);
            }
            addButton(QStringLiteral("Later"), closeWindow);
            // A download is offered only when the folder can be replaced in place and the feed
            // allows a verified download; otherwise the user is sent to the page.
            if (inPlace && updater_.canDownload(feed)) {
                addButton(QStringLiteral("Download && Install"), [this, feed] { updater_.download(feed); });
            } else {
                addButton(QStringLiteral("Open Download Page"), [feed] {
                    // Only a secure page is handed to the browser.
                    if (HttpsOnly::isHttps(QUrl(feed.url))) QDesktopServices::openUrl(QUrl(feed.url));
                    // The window closes even when the page is not https and nothing was opened.
                    closeWindow();
                });
            }
            break;
        }
        case Kind::downloading: {
            title_->setText(QStringLiteral("Downloading ") + name + QLatin1Char(' ') + version + QStringLiteral("…"));
            auto* bar = new KitProgressBar;
            bar->setObjectName(QStringLiteral("progress"));
            // A range of 1000 gives tenths of a percent: a fraction of 0.4273 sets 427. No button
            // is added in this phase, so Return finds nothing to press.
            bar->setRange(0, 1000);
            bar->setValue(static_cast<int>(phase.fraction * 1000));
            bar->setFixedWidth(260);
            detail_->addWidget(bar, 0, Qt::AlignHCenter);
            break;
        }
        case Kind::ready: {
            title_->setText(name + QLatin1Char(' ') + version + QStringLiteral(" is ready"));
            addNotes();
            auto* when =
                label(QStringLiteral("It installs automatically the next time you quit ") + name + QLatin1Char('.'));
            ViewStyle::callout(when);
            ViewStyle::secondary(when);
            detail_->addWidget(when);
            addButton(QStringLiteral("Later"), closeWindow);
            // This only starts the quit; the installation itself happens in the updater's quit
            // handling.
            addButton(QStringLiteral("Restart Now"), [this] { updater_.installAndRelaunch(); });
            break;
        }
        case Kind::failed: {
            title_->setText(QStringLiteral("Update problem"));
            auto* message = label(phase.message);
            message->setObjectName(QStringLiteral("message"));
            ViewStyle::secondary(message);
            detail_->addWidget(message);
            addButton(QStringLiteral("OK"), closeWindow);
            break;
        }
    }
    // Must follow the adding of buttons, since it works on the row as it now stands.
    markDefault();
    // Shown now rather than on the layout's next turn, so the window is whole at once.
    for (QLayout* layout : {static_cast<QLayout*>(detail_), static_cast<QLayout*>(buttons_)}) {
        for (int k = 0; k < layout->count(); ++k) {
            if (QWidget* widget = layout->itemAt(k)->widget()) widget->show();
        }
    }
    // The window takes the size of the new content, shrinking, for example, once the notes of an
    // available version are gone.
    adjustSize();
}

}  // namespace pivora
