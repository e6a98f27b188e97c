#include "app/settings/storage_tab.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/settings/form_section.h"
#include "app/settings/path_text.h"
#include "app/settings/settings_button.h"
#include "app/settings/scrolling_body.h"
#include "app/settings/settings_context.h"
#include "app/settings/settings_store.h"
#include "app/theme/colour_mix.h"
#include "app/theme/failure_note.h"
#include "app/theme/ink.h"
#include "app/theme/symbols.h"

namespace lumivid {

namespace {

// A path and its button on one trailing line.
QWidget* pathRow(PathText* path, QPushButton* button) {
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    path->setParent(box);
    button->setParent(box);
    layout->addWidget(path, 1);
    layout->addWidget(button);
    box->setMinimumWidth(300);
    return box;
}

}  // namespace

StorageTab::StorageTab(SettingsContext& context, SettingsStore& store, QWidget* parent)
    : QWidget(parent), context_(context), store_(store) {
    auto* layout = new QVBoxLayout(scrollingBody(this));
    layout->setContentsMargins(20, 18, 20, 18);
    layout->setSpacing(18);

    auto* locations = new FormSection(tr("Locations"), {}, this);
    recordings_ = new PathText;
    show_ = new SettingsButton(tr("Show"));
    locations->addRow(tr("Recordings"), pathRow(recordings_, show_));
    exports_ = new PathText;
    change_ = new SettingsButton(tr("Change…"));
    locations->addRow(tr("Exports"), pathRow(exports_, change_));
    layout->addWidget(locations);

    auto* permissions =
        new FormSection(tr("Permissions"), tr("Needed only to record. Editing and exporting work without it."), this);
    auto* accessBox = new QWidget;
    auto* accessLayout = new QHBoxLayout(accessBox);
    accessLayout->setContentsMargins(0, 0, 0, 0);
    accessLayout->setSpacing(10);
    status_ = new QLabel(accessBox);
    status_->setTextFormat(Qt::RichText);
    openSettings_ = new SettingsButton(tr("Open Settings"), accessBox);
    accessLayout->addWidget(status_);
    accessLayout->addWidget(openSettings_);
    permissions->addRow(tr("Screen Recording"), accessBox);
    layout->addWidget(permissions);
    failure_ = new FailureNote(this);
    // Under the section's footer, starting where it starts.
    failure_->setContentsMargins(FormSection::textInset, 0, FormSection::textInset, 0);
    layout->addWidget(failure_);
    layout->addStretch(1);

    connect(show_, &QPushButton::clicked, this, [this] {
        // The note says it when nothing on the desktop opens folders; the tab may have gone by then.
        context_.showFolder(context_.libraryRoot(), [note = QPointer<FailureNote>(failure_)](const Status& shown) {
            if (note) note->report(shown);
        });
    });
    connect(change_, &QPushButton::clicked, this, &StorageTab::chooseExportFolder);
    connect(openSettings_, &QPushButton::clicked, this,
            [this] { failure_->report(context_.openScreenRecordingSettings()); });
    connect(&context_, &SettingsContext::screenAccessChanged, this, &StorageTab::refresh);
    connect(&context_, &SettingsContext::exportFolderChanged, this, &StorageTab::refresh);
    connect(&store_, &SettingsStore::changed, this, [this](const QString& key) {
        if (SettingsStore::is(key, SettingsStore::exportFolder)) refresh();
    });
    refresh();
}

void StorageTab::changeEvent(QEvent* event) {
    // The status's colour follows the window between light and dark.
    if (event->type() == QEvent::PaletteChange) refresh();
    QWidget::changeEvent(event);
}

void StorageTab::showEvent(QShowEvent* event) {
    // The library folder follows LUMIVID_LIBRARY_DIR, so it is read again on every showing.
    refresh();
    QWidget::showEvent(event);
}

void StorageTab::refresh() {
    recordings_->setPath(context_.libraryRoot());
    exports_->setPath(context_.exportFolder());
    const bool allowed = context_.hasScreenAccess();
    // Deepened on a light window until it reads there.
    const QColor colour = readableOn(allowed ? Ink::ok() : Ink::warn(), palette().color(QPalette::Window));
    const QString symbol =
        allowed ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("exclamationmark.circle.fill");
    const QString text = allowed ? tr("Allowed") : tr("Not allowed");
    // Only where the desktop has a page that grants it: on X11 there is none to send anyone to.
    openSettings_->setVisible(context_.hasScreenRecordingSettings());
    const char32_t code = Symbols::codePoint(symbol);
    // The symbol comes from the icon font, set in its own span.
    status_->setText(
        QStringLiteral("<span style=\"font-family:'%1'; font-size:15px; color:%2\">%3</span> "
                       "<span style=\"color:%2\">%4</span>")
            .arg(Symbols::font(12).family(), colour.name(), QString::fromUcs4(&code, 1), text.toHtmlEscaped()));
    status_->setAccessibleName(text);
}

void StorageTab::chooseExportFolder() {
    // The tab may be gone by the time the user picks a folder.
    const QString current = context_.exportFolder();
    context_.chooseFolder(window(), current, [self = QPointer<StorageTab>(this)](const QString& chosen) {
        if (!self || chosen.isEmpty()) return;
        self->store_.setValue(SettingsStore::exportFolder, chosen);
        self->context_.exportFolderStored();
    });
}

}  // namespace lumivid
