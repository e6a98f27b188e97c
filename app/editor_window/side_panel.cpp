#include "app/editor_window/side_panel.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QPointer>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/editor/editor_model.h"
#include "app/editor_window/panel_group.h"
#include "app/editor_window/panel_summaries.h"
#include "app/editor_window/shot_section.h"
#include "app/editor_window/speed_panel.h"
#include "app/polish/motion.h"
#include "app/polish/reduced_motion.h"
#include "app/settings/settings_store.h"
#include "app/theme/ink.h"

namespace lumivid {

namespace {

constexpr int kBottomPadding = 24;

BoolSetting openSetting(PanelSection section) {
    switch (section) {
        case PanelSection::look: return SettingsStore::panelLook;
        case PanelSection::pointer: return SettingsStore::panelPointer;
        case PanelSection::camera: return SettingsStore::panelCamera;
        case PanelSection::speed: return SettingsStore::panelSpeed;
    }
    return SettingsStore::panelLook;
}

std::size_t sectionIndex(PanelSection section) {
    return std::size_t(std::find(kPanelSections.begin(), kPanelSections.end(), section) - kPanelSections.begin());
}

}  // namespace

SidePanel::SidePanel(EditorModel& model, SettingsStore& settings, QWidget* parent)
    : QWidget(parent), model_(model), settings_(settings) {
    setObjectName(QStringLiteral("sidePanel"));
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The controls inside take the keyboard; the view only follows them (it shows no ring).
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QPalette palette = scroll_->palette();
    palette.setColor(QPalette::Window, Ink::panel());
    palette.setColor(QPalette::Base, Ink::panel());
    scroll_->setPalette(palette);
    scroll_->viewport()->setPalette(palette);
    scroll_->viewport()->setAutoFillBackground(true);

    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("sidePanelColumn"));
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, kBottomPadding);
    stack->setSpacing(0);
    // A shot selected or let go, or changed while selected, gives the inspector another face and
    // height, and everything under it would move by the difference: the place is taken before
    // the inspector follows (this connection comes first) and kept after it has.
    connect(&model_.reel(), &ReelEdit::selectionChanged, this, &SidePanel::rememberPlace);
    connect(&model_.reel(), &ReelEdit::written, this, &SidePanel::rememberPlace);
    shot_ = new ShotSection(model_, column);
    connect(&model_.reel(), &ReelEdit::selectionChanged, this, &SidePanel::keepPlace);
    connect(&model_.reel(), &ReelEdit::written, this, &SidePanel::keepPlace);
    stack->addWidget(shot_);
    for (PanelSection section : kPanelSections) {
        auto* group = new PanelGroup(section, column);
        group->setOpen(settings_.value(openSetting(section)), PanelMotion::immediate);
        connect(group, &PanelGroup::toggleRequested, this, [this, section] { toggle(section); });
        groups_[sectionIndex(section)] = group;
        stack->addWidget(group);
    }
    stack->addStretch(1);
    scroll_->setWidget(column);

    speed_ = new SpeedPanel(model_);
    setSectionContent(PanelSection::speed, speed_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll_);

    scrolling_.setOnFrame([this] { scrollFrame(); });

    connect(&settings_, &SettingsStore::changed, this, &SidePanel::followSetting);
    connect(&model_.reel(), &ReelEdit::written, this, &SidePanel::refreshSummaries);
    connect(&model_.preview(), &PreviewSession::compositionChanged, this, &SidePanel::refreshSummaries);
    connect(&model_.saver(), &ReelSaver::projectChanged, this, &SidePanel::refreshSummaries);
    // The pointer log read and the camera movie looked for.
    connect(&model_.preview(), &PreviewSession::eventsChanged, this, &SidePanel::refreshSummaries);
    refreshSummaries();
}

SidePanel::~SidePanel() = default;

PanelGroup* SidePanel::group(PanelSection section) const { return groups_[sectionIndex(section)]; }

void SidePanel::setSectionContent(PanelSection section, QWidget* content) { group(section)->setContent(content); }

void SidePanel::toggle(PanelSection section) {
    // The setting is the one truth: the group follows its change (followSetting()).
    settings_.setValue(openSetting(section), !group(section)->isOpen());
}

void SidePanel::followSetting(const QString& key) {
    for (PanelSection section : kPanelSections) {
        if (SettingsStore::is(key, openSetting(section))) {
            group(section)->setOpen(settings_.value(openSetting(section)), PanelMotion::animated);
        }
    }
}

void SidePanel::reveal(PanelSection section) {
    // An open section stays open and only scrolls.
    if (!group(section)->isOpen()) settings_.setValue(openSetting(section), true);
    scrollTarget_.reset();
    scrolling_.jumpTo(0.0);
    scrollFrom_ = scroll_->verticalScrollBar()->value();
    scrollTarget_ = section;
    scrolling_.animateTo(1.0, reducedMotion() ? Motion::fade() : Motion::spring());
}

void SidePanel::scrollFrame() {
    if (!scrollTarget_) return;
    QScrollBar* bar = scroll_->verticalScrollBar();
    // The column's height changes while a section opens: lay it out now, so the target and
    // the room to scroll are this frame's.
    scroll_->widget()->layout()->activate();
    const int top = std::min(group(*scrollTarget_)->y(), bar->maximum());
    const double progress = scrolling_.value();
    bar->setValue(int(std::lround(scrollFrom_ + (top - scrollFrom_) * progress)));
    if (!scrolling_.isRunning()) scrollTarget_.reset();
}

PanelGroup* SidePanel::placeAnchor() const {
    QWidget* column = scroll_->widget();
    const QPoint pointer = column->mapFromGlobal(QCursor::pos());
    const bool pointerIn = scroll_->viewport()->rect().contains(scroll_->viewport()->mapFromGlobal(QCursor::pos()));
    const int top = scroll_->verticalScrollBar()->value();
    for (PanelGroup* candidate : groups_) {
        if (pointerIn && candidate->geometry().contains(pointer)) return candidate;
    }
    if (top <= 0) return nullptr;
    for (PanelGroup* candidate : groups_) {
        if (candidate->isVisible() && candidate->geometry().bottom() >= top) return candidate;
    }
    return nullptr;
}

void SidePanel::rememberPlace() {
    PanelGroup* anchor = placeAnchor();
    place_ = anchor != nullptr ? std::optional<Place>(Place{anchor, anchor->y() - scroll_->verticalScrollBar()->value(),
                                                              shot_->height()})
                               : std::nullopt;
}

void SidePanel::keepPlace() {
    const std::optional<Place> place = std::exchange(place_, std::nullopt);
    if (!place || scrollTarget_) return;
    // The column laid out now, and the scroll area fitted to it, before anything is drawn: no
    // frame shows the column moved before it is put back.
    scroll_->widget()->layout()->activate();
    QEvent fit(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(scroll_, &fit);
    if (shot_->height() == place->inspectorHeight) return;
    QScrollBar* bar = scroll_->verticalScrollBar();
    bar->setValue(std::clamp(place->anchor->y() - place->inView, bar->minimum(), bar->maximum()));
}

void SidePanel::refreshSummaries() {
    for (PanelSection section : kPanelSections) group(section)->setSummary(panelSummary(model_, section));
}

QSize SidePanel::sizeHint() const { return {preferredWidth, 600}; }

void SidePanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Ink::panel());
}

}  // namespace lumivid
