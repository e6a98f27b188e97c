/*
 * Draws a rounded warning pill that shows only while the model reports a save problem, and retries
 * the save when clicked. follow() runs once at construction and again whenever the saver signals a
 * change to the save problem or the project. With no problem it hides the badge; otherwise it
 * rebuilds the tooltip and accessible description from the reel's name and the error. sizeHint and
 * paintEvent use the same padding, symbol and gap constants, so the text box the painter fills
 * matches the width the hint asks for. Hover is tracked through enter and leave events, which
 * deepen the plate.
 */
#include "app/editor_window/save_problem_badge.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "app/editor/editor_model.h"
#include "app/editor/editor_presenter.h"
#include "app/theme/fonts.h"
#include "app/theme/ink.h"
#include "app/theme/symbols.h"
#include "app/theme/typo.h"

namespace lumivid {

namespace {

constexpr qreal kBadgeHeight = 24;
constexpr qreal kBadgePadding = 9;
constexpr qreal kBadgeGap = 5;
constexpr qreal kBadgeSymbolSize = 12;
const QString kBadgeSymbol = QStringLiteral("exclamationmark.triangle.fill");

QString badgeText() { return QStringLiteral("Not saved"); }

}  // namespace

SaveProblemBadge::SaveProblemBadge(EditorModel& model, QWidget* parent) : QAbstractButton(parent), model_(model) {
    setObjectName(QStringLiteral("saveProblemBadge"));
    setText(badgeText());
    setCursor(Qt::PointingHandCursor);
    // With Qt::NoFocus the badge never takes keyboard focus, so it is reached with the mouse only.
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, [this] { model_.retrySave(); });
    connect(&model_.saver(), &ReelSaver::saveProblemChanged, this, &SaveProblemBadge::follow);
    connect(&model_.saver(), &ReelSaver::projectChanged, this, &SaveProblemBadge::follow);
    follow();
}

void SaveProblemBadge::follow() {
    const std::optional<Error>& problem = model_.saveProblem();
    setVisible(problem.has_value());
    // The tip is rebuilt only while a problem stands; a hidden badge keeps its last tip.
    if (!problem) return;
    const QString reel = QString::fromStdString(model_.project().info().name);
    setToolTip(EditorPresenter::saveFailureText(reel, *problem) + QStringLiteral("\nClick to try again now."));
    setAccessibleDescription(toolTip());
}

QSize SaveProblemBadge::sizeHint() const {
    const QFontMetricsF metrics(Typo::small());
    const qreal width = kBadgePadding * 2 + Symbols::size(kBadgeSymbol, kBadgeSymbolSize).width() + kBadgeGap +
                        metrics.horizontalAdvance(text());
    return QSize(int(std::ceil(width)), int(kBadgeHeight));
}

void SaveProblemBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the 1-pixel pen wholly inside the widget, so the edge is not
    // clipped.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor plate = Ink::warn();
    plate.setAlphaF(hovered_ || isDown() ? 0.26 : 0.16);
    QColor edge = Ink::warn();
    edge.setAlphaF(0.45);
    painter.setPen(QPen(edge, 1));
    painter.setBrush(plate);
    // A corner radius of half the height gives the pill fully round ends.
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);

    const QSizeF symbol = Symbols::size(kBadgeSymbol, kBadgeSymbolSize);
    const QRectF symbolBox(kBadgePadding, (height() - symbol.height()) / 2, symbol.width(), symbol.height());
    Symbols::draw(painter, symbolBox, kBadgeSymbol, Ink::warn(), kBadgeSymbolSize);
    painter.setFont(Typo::small());
    painter.setPen(Ink::text());
    // The text runs from just past the symbol to the right padding. At the hinted width this is
    // exactly the text's horizontal advance.
    const QRectF textBox(symbolBox.right() + kBadgeGap, 0, width() - symbolBox.right() - kBadgeGap - kBadgePadding,
                         height());
    painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, text());
}

void SaveProblemBadge::enterEvent(QEnterEvent* event) {
    // update() repaints, so the plate's alpha follows the hover at once.
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SaveProblemBadge::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

}  // namespace lumivid
