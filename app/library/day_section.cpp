/*
 * Paints the header directly (title, reel count, rule) at an opacity driven by an Animator, and
 * places the reel grid as a child below it. The section's height follows its width through the
 * grid's heightForWidth, so the enclosing layout grows as cards are added. setReels hands the new
 * reels to the grid, then asks for new geometry and repaints the count.
 */
#include "app/library/day_section.h"

#include <algorithm>

#include <QPainter>

#include "app/theme/fonts.h"
#include "app/theme/ink.h"
#include "app/theme/tracked_label.h"

namespace lumivid {

DaySection::DaySection(const QString& title, std::vector<Project> reels, ReelGrid::Hooks hooks, QWidget* parent)
    : QWidget(parent), title_(title) {
    grid_ = new ReelGrid(std::move(reels), std::move(hooks), this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(title);
    // Each frame of the fade repaints only the header strip; the cards are not redrawn for it.
    headerOpacity_.setOnFrame([this] { update(headerRect()); });
}

DaySection::~DaySection() = default;

void DaySection::fadeIn(const Animation& motion) {
    // Jumping to 0 first makes the fade start from invisible, even though the animator starts at
    // 1.0.
    headerOpacity_.jumpTo(0.0);
    headerOpacity_.animateTo(1.0, motion);
}

// The clamp keeps the painter's opacity between 0 and 1 even if the animated value strays past
// either end.
qreal DaySection::headerOpacity() const { return std::clamp(headerOpacity_.value(), 0.0, 1.0); }

void DaySection::setReels(std::vector<Project> reels, const std::optional<Animation>& motion) {
    grid_->setReels(std::move(reels), motion);
    // The number of cards can change the needed height, so the enclosing layout must ask again.
    updateGeometry();
    // The count beside the title.
    update(QRect(0, 0, width(), headerHeight));
}

// For example, 16 px of header plus 14 px of spacing puts 30 px above the grid; a grid needing 200
// px at this width makes the section 230 px tall.
int DaySection::heightForWidth(int width) const { return headerHeight + spacing + grid_->heightForWidth(width); }

QSize DaySection::sizeHint() const { return {width(), heightForWidth(width())}; }

void DaySection::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The grid's height is computed the same way heightForWidth computes it, so the section and
    // its grid always agree.
    grid_->setGeometry(0, headerHeight + spacing, width(), grid_->heightForWidth(width()));
}

void DaySection::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setOpacity(headerOpacity());
    const qreal middle = headerHeight / 2.0;
    // The title, tracked and in capitals, as the shared caption draws it.
    const QFont titleFont = TrackedLabel::font();
    const QString title = title_.toUpper();
    const QFontMetricsF titleMetrics(titleFont);
    painter.setFont(titleFont);
    painter.setPen(Ink::text2());
    const qreal titleWidth = titleMetrics.horizontalAdvance(title);
    // Two spare pixels keep rounding of the measured width from clipping the last letter.
    painter.drawText(QRectF(0, 0, titleWidth + 2, headerHeight), Qt::AlignLeft | Qt::AlignVCenter, title);

    const QFont countFont = Fonts::font(FontDesign::mono, 10.0, QFont::Medium);
    // The count is read from the grid at paint time, which is why setReels repaints the header.
    const QString count = QString::number(grid_->reels().size());
    const qreal countLeft = titleWidth + 10;
    const qreal countWidth = QFontMetricsF(countFont).horizontalAdvance(count);
    painter.setFont(countFont);
    painter.setPen(Ink::text3());
    painter.drawText(QRectF(countLeft, 0, countWidth + 2, headerHeight), Qt::AlignLeft | Qt::AlignVCenter, count);

    // The rule starts 10 px after the count and is drawn only if room remains. It is a 1 px line
    // centred on the header's middle.
    const qreal ruleLeft = countLeft + countWidth + 10;
    if (ruleLeft < width()) {
        painter.fillRect(QRectF(ruleLeft, middle - 0.5, width() - ruleLeft, 1.0), Ink::hairline());
    }
}

}  // namespace lumivid
