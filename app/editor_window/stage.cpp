/*
 * Builds the editor's middle area and keeps its overlays in step with the model. The constructor
 * makes the preview, a loading note, an error card, the shot slate and a toast host as children in
 * that order, so each later one draws above the earlier ones. It then ties each overlay to the
 * model's signals: new frames and load errors decide whether the loading note shows, load errors
 * fade the error card in or out, and playhead, shot and composition changes rename the slate.
 * resizeEvent lays out the preview first and then places the note and the card, because both take
 * their position from its geometry.
 */
#include "app/editor_window/stage.h"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/editor/editor_model.h"
#include "app/editor/preview_view.h"
#include "app/editor_window/stage_slate.h"
#include "app/polish/motion.h"
#include "app/polish/shimmer.h"
#include "app/theme/button_label.h"
#include "app/theme/dark_card.h"
#include "app/theme/ink.h"
#include "app/theme/plain_label.h"
#include "app/theme/radius.h"
#include "app/theme/toast_host.h"
#include "app/theme/typo.h"
#include "core/shots/storyboard.h"
#include "pivora/demo_anchors.h"

namespace lumivid {

namespace {

const QString kErrorTitle = QStringLiteral("This recording couldn’t be opened");
const QString kErrorSymbol = QStringLiteral("exclamationmark.triangle.fill");
const QString kErrorAdvice =
    QStringLiteral("Check that the file still exists, then go back to the library and open it again.");
const QString kLoadingText = QStringLiteral("Opening the recording…");

// A symbol and a text on one line, from the leading edge.
class SymbolLine final : public QWidget {
public:
    SymbolLine(ButtonLabel label, QFont font, QColor color, QWidget* parent)
        : QWidget(parent), label_(std::move(label)), font_(std::move(font)), color_(std::move(color)) {
        // Fixed both ways, so a layout gives the line exactly its sizeHint and never stretches it.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        const QSizeF size = label_.size(font_);
        // Rounds the label's fractional size up, so a label 120.3 wide gets 121 pixels and its
        // last glyph is not cut off.
        return {int(std::ceil(size.width())), int(std::ceil(size.height()))};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        label_.paint(painter, QRectF(rect()), font_, color_);
    }

private:
    ButtonLabel label_;
    QFont font_;
    QColor color_;
};

}  // namespace

Stage::Stage(EditorModel& model, Toaster& toaster, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("stage"));
    // With WA_OpaquePaintEvent Qt clears nothing behind the stage, so paintEvent must fill every
    // exposed pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);

    preview_ = new PreviewView(this);
    preview_->setObjectName(QStringLiteral("preview"));
    preview_->setCanvasAspect(model_.canvasAspect());
    pivora::demoAnchor(preview_, QStringLiteral("preview"));

    buildLoadingNote();
    buildErrorCard();

    slate_ = new StageSlate(this);
    // The slate sits slateMargin pixels in from the stage's own corner, not the preview's.
    slate_->move(slateMargin, slateMargin);

    toastHost_ = new ToastHost(toaster, toastBottom, this);

    // Any frame may be the first one, which ends the loading state.
    connect(&model_.preview(), &PreviewSession::frameReady, preview_, [this](std::shared_ptr<const QImage> frame) {
        preview_->setImage(std::move(frame));
        followLoading();
    });
    connect(&model_, &EditorModel::lookChanged, preview_, [this] {
        preview_->setCanvasAspect(model_.canvasAspect());
        // A new aspect changes the preview's picture rectangle, and the loading note covers that
        // rectangle.
        placeLoadingNote();
    });
    // Both slots follow the same signal and run in the order they are connected: first the error
    // card, then the loading note, which hides once an error exists.
    connect(&model_.preview(), &PreviewSession::loadErrorChanged, this, &Stage::followLoadError);
    connect(&model_.preview(), &PreviewSession::loadErrorChanged, this, &Stage::followLoading);
    connect(&model_.clock(), &PlaybackClock::timeChanged, this, &Stage::followPlayhead);
    // The shots change with edits and with the composition that a rebuild brings.
    connect(&model_, &EditorModel::shotsChanged, this, &Stage::followPlayhead);
    connect(&model_.preview(), &PreviewSession::compositionChanged, this, &Stage::followPlayhead);
    // The signals only report later changes, so these calls bring the slate, the card and the note
    // to the model's present state.
    followPlayhead();
    followLoadError();
    followLoading();
}

Stage::~Stage() = default;

void Stage::buildLoadingNote() {
    // Until the first frame comes the preview is an empty plate; on a busy machine that takes a
    // while, and a plate that stays blank reads as broken. The sweep of the design system's
    // placeholder and a line say it is on its way.
    loading_ = new Shimmer(0.0, this);
    loading_->setObjectName(QStringLiteral("loading"));
    loading_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* rows = new QVBoxLayout(loading_);
    rows->setContentsMargins(0, 0, 0, 0);
    loadingText_ = plainLabel(kLoadingText, Typo::small(), Ink::text3(), loading_);
    rows->addWidget(loadingText_, 0, Qt::AlignCenter);
    loading_->hide();
}

// Reads the note's own hidden flag, which followLoading sets, so the answer holds even before the
// stage is on screen.
bool Stage::isLoading() const { return !loading_->isHidden(); }

QWidget* Stage::loadingNote() const { return loading_; }

QString Stage::loadingText() const { return loadingText_->text(); }

void Stage::followLoading() {
    // Loading means no frame has come and no error has been reported, so an error replaces the
    // note with the card instead of leaving both up.
    const bool loading = !preview_->image() && !model_.loadError();
    placeLoadingNote();
    loading_->setVisible(loading);
}

// pictureRect is in the preview's own coordinates; shifting it by the preview's position puts the
// note in stage coordinates, e.g. a picture at (10, 0) inside a preview at (36, 30) lands at (46,
// 30).
void Stage::placeLoadingNote() { loading_->setGeometry(preview_->pictureRect().translated(preview_->pos())); }

void Stage::buildErrorCard() {
    errorCard_ = new DarkCard(DarkCard::Selection::plain, Radius::card, this);
    errorCard_->setObjectName(QStringLiteral("loadError"));
    auto* rows = new QVBoxLayout(errorCard_);
    rows->setContentsMargins(errorPadding, errorPadding, errorPadding, errorPadding);
    rows->setSpacing(6);
    rows->addWidget(new SymbolLine({kErrorTitle, kErrorSymbol}, Typo::headline(), Ink::warn(), errorCard_), 0,
                    Qt::AlignLeft);
    errorText_ = plainLabel(QString(), Typo::small(), Ink::text2(), errorCard_);
    errorText_->setWordWrap(true);
    rows->addWidget(errorText_);
    auto* advice = plainLabel(kErrorAdvice, Typo::small(), Ink::text3(), errorCard_);
    advice->setWordWrap(true);
    rows->addWidget(advice);

    // The card fades through an opacity effect that starts fully clear, in step with errorShown_
    // starting at 0.
    auto* fade = new QGraphicsOpacityEffect(errorCard_);
    fade->setOpacity(0.0);
    errorCard_->setGraphicsEffect(fade);
    errorShown_.setOnFrame([this, fade] {
        // Clamped to the effect's 0 to 1 range; at 0 the card is also hidden, so it draws nothing.
        const qreal opacity = std::clamp(errorShown_.value(), 0.0, 1.0);
        fade->setOpacity(opacity);
        errorCard_->setVisible(opacity > 0.0);
    });
    errorCard_->hide();
}

QString Stage::errorMessage() const { return errorText_->text(); }

void Stage::followLoadError() {
    const auto& error = model_.loadError();
    if (error) {
        // The message as the failure wrote it; the card keeps it while fading out.
        errorText_->setText(*error);
        // The card's size is measured from its message, so it is placed again whenever a message
        // arrives.
        placeErrorCard();
    }
    const qreal target = error ? 1.0 : 0.0;
    // Nothing to do when the card is already heading there, so a repeated signal does not restart
    // a running fade.
    if (target == errorShown_.target()) return;
    if (isVisible()) {
        // Made visible first, so the fade-in is drawn from its start.
        errorCard_->setVisible(true);
        errorShown_.animateTo(target, Motion::fade());
    } else {
        // A stage that is not on screen has no fade to show: the animator, the effect and the card
        // all go straight to the end state.
        errorShown_.jumpTo(target);
        static_cast<QGraphicsOpacityEffect*>(errorCard_->graphicsEffect())->setOpacity(target);
        errorCard_->setVisible(error.has_value());
    }
}

// Storyboard::shot picks the shot at the playhead's time from the model's shots; the slate itself
// skips repeats of the same shot.
void Stage::followPlayhead() { slate_->setShot(Storyboard::shot(model_.clock().time(), model_.shots())); }

void Stage::placeErrorCard() {
    const QRect area = preview_->geometry();
    const QFontMetricsF small(Typo::small());
    // The natural width is the widest of the card's three lines when each is set on a single line:
    // the title with its symbol, the message and the advice.
    const qreal natural = std::max({QSizeF(ButtonLabel{kErrorTitle, kErrorSymbol}.size(Typo::headline())).width(),
                        small.horizontalAdvance(errorText_->text()), small.horizontalAdvance(kErrorAdvice)});
    // Example: a natural width of 300 gives 332 with padding, and in a 1000-wide preview the
    // limits are 420 and 976, so the card is 332 wide; a 600-pixel message would be held to 420
    // and wrap. The max with 0 keeps a very narrow preview from giving a negative width.
    const int width =
        std::max(0, std::min({int(std::ceil(natural)) + 2 * errorPadding, errorMaxWidth, area.width() - 24}));
    // The wrapping labels make the height depend on the width; if heightForWidth gives no usable
    // height, the size hint's height is used instead.
    const int height = errorCard_->heightForWidth(width);
    const QSize size(width, height > 0 ? height : errorCard_->sizeHint().height());
    // Centred inside the preview's rectangle.
    errorCard_->setGeometry(QRect(QPoint(area.x() + (area.width() - size.width()) / 2,
                                         area.y() + (area.height() - size.height()) / 2),
                                  size));
}

void Stage::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), Ink::canvas());
}

void Stage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // An 800 by 600 stage gives the preview 728 by 540 at (36, 30).
    preview_->setGeometry(rect().adjusted(previewSide, previewTopBottom, -previewSide, -previewTopBottom));
    // The note and the card are placed from the preview's new geometry, so they move with it.
    placeLoadingNote();
    placeErrorCard();
    // Kept above the preview and the other overlays after each relayout.
    slate_->raise();
    toastHost_->raise();
}

}  // namespace lumivid
