/*
 * Lays the command out as a selectable monospaced label beside a quiet Copy button. It paints its
 * own rounded, raised box with a hairline border. A click on Copy puts the label's text on the
 * system clipboard and relabels the button "Copied".
 */
#include "app/library/command_box.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "app/theme/dark_button.h"
#include "app/theme/fonts.h"
#include "app/theme/ink.h"
#include "app/theme/plain_label.h"
#include "app/theme/radius.h"

namespace lumivid {

CommandBox::CommandBox(const QString& command, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    // The wider left margin keeps the text off the border, while the button sits nearly against
    // the right edge.
    row->setContentsMargins(10, 4, 4, 4);
    row->setSpacing(8);
    label_ = plainLabel(command, Fonts::font(FontDesign::mono, 11.5), Ink::text(), this);
    // Selectable too, for whoever would rather pick it out than press Copy.
    label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    copy_ = new DarkButton(tr("Copy"), {DarkButtonStyle::Kind::quiet, DarkButtonStyle::Size::small}, this);
    copy_->setToolTip(tr("Copies the command, to paste into a terminal"));
    row->addWidget(label_, 1);
    row->addWidget(copy_);
    connect(copy_, &DarkButton::clicked, this, [this] {
        // The label's text is read at click time, so what is copied is exactly what the box shows.
        QGuiApplication::clipboard()->setText(label_->text());
        copy_->setText(tr("Copied"));
    });
}

QString CommandBox::command() const { return label_->text(); }

void CommandBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Ink::hairline(), 1));
    painter.setBrush(Ink::raised());
    // The half-pixel inset puts the 1 px pen on whole pixels inside the widget, so the border is
    // not clipped at the edges.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radius::control, Radius::control);
}

}  // namespace lumivid
