#include "app/theme/alert_view.h"

#include <QCursor>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include "app/theme/dark_button.h"
#include "app/theme/ink.h"
#include "app/theme/sheet.h"
#include "app/theme/symbols.h"
#include "app/theme/typo.h"

namespace lumivid {

namespace {

constexpr int kMargin = 22;
constexpr int kSignSize = 30;

QLabel* textLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(parent);
    // The words may come from a file name or a device: never markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// With no window to sit on, the alert is a small dark window that holds the whole application,
// centred on the screen the pointer is on.
void presentAlone(AlertView* view) {
    auto* alone = new QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    alone->setAttribute(Qt::WA_DeleteOnClose);
    alone->setWindowTitle(view->title());
    alone->setWindowModality(Qt::ApplicationModal);
    QPalette palette = alone->palette();
    palette.setColor(QPalette::Window, Ink::panel());
    alone->setPalette(palette);
    auto* layout = new QVBoxLayout(alone);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(view);
    QObject::connect(view, &AlertView::dismissed, alone, &QDialog::accept);
    alone->adjustSize();
    const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        QRect frame = alone->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        alone->move(frame.topLeft());
    }
    alone->show();
    view->setFocus(Qt::OtherFocusReason);
}

}  // namespace

AlertView::AlertView(const QString& title, const QString& text, QWidget* parent)
    : AlertView(title, text, QStringLiteral("OK"), QString(), parent) {}

AlertView::AlertView(const QString& title, const QString& text, const QString& primary, const QString& secondary,
                     QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("alert"));
    setFixedWidth(alertWidth);
    // It hears Return and Esc but is no stop of Tab's: only its buttons are, which show the
    // keyboard with their ring.
    setFocusPolicy(Qt::ClickFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kMargin, kMargin, kMargin, 18);
    column->setSpacing(0);

    auto* words = new QVBoxLayout;
    words->setSpacing(6);
    title_ = textLabel(title, Typo::headline(), Ink::text(), this);
    text_ = textLabel(text, Typo::body(), Ink::text2(), this);
    words->addWidget(title_);
    words->addWidget(text_);
    auto* top = new QHBoxLayout;
    top->setSpacing(14);
    top->addSpacing(kSignSize);
    top->addLayout(words, 1);
    column->addLayout(top);
    column->addSpacing(20);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    if (!secondary.isEmpty()) {
        secondary_ = new DarkButton(secondary, DarkButtonStyle{DarkButtonStyle::Kind::secondary}, this);
        secondary_->setMinimumWidth(84);
        buttons->addWidget(secondary_);
        connect(secondary_, &DarkButton::clicked, this, [this] { answer(Answer::secondary); });
    }
    ok_ = new DarkButton(primary, DarkButtonStyle{DarkButtonStyle::Kind::primary}, this);
    ok_->setMinimumWidth(84);
    buttons->addWidget(ok_);
    column->addLayout(buttons);
    connect(ok_, &DarkButton::clicked, this, [this] { answer(Answer::primary); });
    // Word-wrapped labels hint at a width of their own choosing, narrower lines than the alert
    // gives them, so a sheet sized by the hint cut a long text short: the alert asks for the
    // height that holds every line at its own width.
    setFixedHeight(column->totalHeightForWidth(alertWidth));
}

void AlertView::answer(Answer answer) {
    emit answered(answer);
    emit dismissed();
}

QString AlertView::title() const { return title_->text(); }

QString AlertView::text() const { return text_->text(); }

AlertView* AlertView::present(const QString& title, const QString& text, QWidget* window) {
    return show(new AlertView(title, text), window);
}

AlertView* AlertView::ask(const QString& title, const QString& text, const QString& primary,
                          const QString& secondary, QWidget* window) {
    return show(new AlertView(title, text, primary, secondary), window);
}

AlertView* AlertView::show(AlertView* view, QWidget* window) {
    if (window == nullptr || !window->isVisible()) {
        presentAlone(view);
        return view;
    }
    auto* sheet = new Sheet(view, {}, window);
    connect(view, &AlertView::dismissed, sheet, &Sheet::accept);
    sheet->open();
    return view;
}

void AlertView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: answer(Answer::primary); return;
        case Qt::Key_Escape:
            // Kept from the sheet and the dialog too, which would take it as a way out.
            if (secondary_ == nullptr) answer(Answer::primary);
            return;
        default: QWidget::keyPressEvent(event);
    }
}

void AlertView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF sign(kMargin, kMargin - 3, kSignSize, kSignSize);
    Symbols::draw(painter, sign, u"exclamationmark.triangle.fill", Ink::warn(), kSignSize * 0.8);
}

}  // namespace lumivid
