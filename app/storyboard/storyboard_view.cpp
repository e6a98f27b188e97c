#include "app/storyboard/storyboard_view.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "app/polish/toaster.h"
#include "app/storyboard/shot_strip.h"
#include "app/storyboard/storyboard_header.h"
#include "app/theme/ink.h"
#include "app/theme/space.h"
#include "pivora/demo_anchors.h"

namespace lumivid {

StoryboardView::StoryboardView(EditorModel& model, PlaybackClock& clock, QWidget* parent)
    : StoryboardView(model, clock, Toaster::shared(), parent) {}

StoryboardView::StoryboardView(EditorModel& model, PlaybackClock& clock, Toaster& toaster, QWidget* parent)
    : QWidget(parent) {
    const int side = int(Space::l);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* headerRow = new QHBoxLayout;
    headerRow->setContentsMargins(side, 10, side, 6);
    header_ = new StoryboardHeader(model, toaster, this);
    headerRow->addWidget(header_);
    column->addLayout(headerRow);

    // The scrubber's anchor takes in its side padding: the area it answers a press in.
    scrubberArea_ = new QWidget(this);
    scrubberArea_->setFixedHeight(scrubberHeight);
    auto* scrubberRow = new QHBoxLayout(scrubberArea_);
    scrubberRow->setContentsMargins(side, 0, side, 0);
    scrubberRow->setSpacing(0);
    scrubber_ = new QWidget(scrubberArea_);
    scrubber_->setFixedHeight(scrubberHeight);
    scrubberRow->addWidget(scrubber_);
    pivora::demoAnchor(scrubberArea_, QStringLiteral("scrubber"));
    column->addWidget(scrubberArea_);

    column->addSpacing(8);
    strip_ = new ShotStrip(model, clock, this);
    column->addWidget(strip_);
}

void StoryboardView::setScrubber(QWidget* scrubber) {
    if (scrubber == nullptr || scrubber == scrubber_) return;
    auto* row = static_cast<QHBoxLayout*>(scrubberArea_->layout());
    if (scrubber_) {
        row->removeWidget(scrubber_);
        delete scrubber_;
    }
    scrubber->setParent(scrubberArea_);
    scrubber->setFixedHeight(scrubberHeight);
    row->addWidget(scrubber);
    scrubber->show();
    scrubber_ = scrubber;
}

void StoryboardView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Ink::panel());
    // The line between the storyboard and the transport bar above it.
    painter.fillRect(QRect(0, 0, width(), 1), Ink::hairline());
}

}  // namespace lumivid
