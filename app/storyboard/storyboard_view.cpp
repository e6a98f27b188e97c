#include "app/storyboard/storyboard_view.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "app/polish/toaster.h"
#include "app/storyboard/scrubber.h"
#include "app/storyboard/shot_strip.h"
#include "app/storyboard/storyboard_header.h"
#include "app/theme/ink.h"
#include "app/theme/space.h"
#include "pivora/demo_anchors.h"

namespace lumivid {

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

    // The scrubber spans the panel: its time axis keeps the panel's side padding inside it, so
    // a press in the padding still scrubs to an end, and its anchor is the whole width.
    scrubber_ = new Scrubber(model, clock, this);
    scrubber_->setFixedHeight(scrubberHeight);
    pivora::demoAnchor(scrubber_, QStringLiteral("scrubber"));
    column->addWidget(scrubber_);

    column->addSpacing(8);
    strip_ = new ShotStrip(model, clock, this);
    column->addWidget(strip_);
}

void StoryboardView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Ink::panel());
    // The line between the storyboard and the transport bar above it.
    painter.fillRect(QRect(0, 0, width(), 1), Ink::hairline());
}

}  // namespace lumivid
