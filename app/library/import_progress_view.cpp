#include "app/library/import_progress_view.h"

#include <algorithm>
#include <cmath>

#include <QChildEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "app/library/import_job.h"
#include "app/library/plain_label.h"
#include "app/theme/dark_button.h"
#include "app/theme/fonts.h"
#include "app/theme/ink.h"
#include "app/theme/typo.h"

namespace lumivid {

namespace {

constexpr int kGap = 10;
constexpr qreal kBarHeight = 3.0;

QString curly(const QString& text) { return QStringLiteral("“") + text + QStringLiteral("”"); }

}  // namespace

ImportProgressView::ImportProgressView(ImportJob& job, QWidget* host, int bottom)
    : DarkCard(Selection::plain, Radius::card, host), job_(&job), bottom_(bottom) {
    setObjectName(QStringLiteral("importProgress"));
    setFixedWidth(cardWidth);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 12, 14);
    row->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    title_ = plainLabel(QStringLiteral("Importing ") + curly(QString::fromStdString(job.file().filename().string())),
                        Typo::headline(), Ink::text(), this);
    title_->setTextFormat(Qt::PlainText);
    texts->addWidget(title_);
    detail_ = plainLabel(QString(), Fonts::font(FontDesign::mono, 10.5, QFont::Medium), Ink::text3(), this);
    detail_->setWordWrap(true);
    texts->addWidget(detail_);
    row->addLayout(texts, 1);
    button_ = new DarkButton(QStringLiteral("Cancel"),
                             DarkButtonStyle{DarkButtonStyle::Kind::quiet, DarkButtonStyle::Size::small}, this);
    row->addWidget(button_, 0, Qt::AlignVCenter);
    connect(button_, &DarkButton::clicked, this, [this] {
        if (failed_ || !job_) {
            // Gone from sight now; the object goes once this click is over.
            hide();
            deleteLater();
            return;
        }
        job_->cancel();
    });
    connect(&job, &ImportJob::progressed, this, &ImportProgressView::follow);
    connect(&job, &ImportJob::stageChanged, this, &ImportProgressView::follow);
    host->installEventFilter(this);
    follow();
    show();
    raise();
}

ImportProgressView::~ImportProgressView() = default;

QString ImportProgressView::titleText() const { return title_->text(); }

QString ImportProgressView::detailText() const { return detail_->text(); }

void ImportProgressView::follow() {
    if (failed_ || !job_) {
        return;
    }
    const auto total = job_->totalBytes();
    fraction_ = total == 0 ? 0.0 : std::clamp(double(job_->copiedBytes()) / double(total), 0.0, 1.0);
    detail_->setText(QString::number(int(std::floor(fraction_ * 100))) + QStringLiteral(" %"));
    // Past the copy there is nothing left to stop.
    button_->setEnabled(job_->stage() == ImportJob::Stage::copying);
    fit();
    place();
    update();
}

void ImportProgressView::showFailure(const QString& text) {
    failed_ = true;
    title_->setText(QStringLiteral("Import failed"));
    detail_->setFont(Typo::small());
    QPalette palette = detail_->palette();
    palette.setColor(QPalette::WindowText, Ink::text2());
    detail_->setPalette(palette);
    detail_->setText(text);
    button_->setText(QStringLiteral("OK"));
    button_->setEnabled(true);
    fit();
    place();
    update();
}

void ImportProgressView::fit() {
    // The failure's words wrap: as tall as they need at the card's width.
    const int height = heightForWidth(cardWidth);
    resize(cardWidth, height > 0 ? height : sizeHint().height());
}

void ImportProgressView::place() {
    QWidget* host = parentWidget();
    if (host == nullptr) {
        return;
    }
    // Under the ones that came before it: each new card stands above the earlier ones.
    int y = host->height() - bottom_ - height();
    for (QObject* child : host->children()) {
        if (child == this) {
            break;
        }
        if (auto* other = qobject_cast<ImportProgressView*>(child); other && !other->isHidden()) {
            y -= other->height() + kGap;
        }
    }
    move((host->width() - width()) / 2, y);
}

bool ImportProgressView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget()) {
        switch (event->type()) {
            case QEvent::Resize:
            case QEvent::ChildRemoved: place(); break;
            case QEvent::ChildAdded:
                // Above the controls added after it, and above the earlier cards' places.
                place();
                raise();
                break;
            default: break;
        }
    }
    return DarkCard::eventFilter(watched, event);
}

void ImportProgressView::paintEvent(QPaintEvent* event) {
    DarkCard::paintEvent(event);
    if (failed_) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The copy's bar along the card's lower edge, inside its rounded corners.
    const qreal inset = radius();
    const QRectF track(inset, height() - kBarHeight - 4.0, width() - 2 * inset, kBarHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Ink::hairlineStrong());
    painter.drawRoundedRect(track, kBarHeight / 2, kBarHeight / 2);
    if (fraction_ > 0) {
        QRectF done = track;
        done.setWidth(std::max(kBarHeight, track.width() * fraction_));
        painter.setBrush(Ink::accent());
        painter.drawRoundedRect(done, kBarHeight / 2, kBarHeight / 2);
    }
}

}  // namespace lumivid
