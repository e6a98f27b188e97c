/*
 * Builds the two faces the Render sheet shows once a render has ended, one for a written file and
 * one for a failure. DoneFace stacks a poster of the last frame beside a column with a bouncing
 * check mark and title, the file's name, its summary, an optional warning note, three small action
 * buttons and a hidden note, with Render Another and Done below. Its buttons only re-emit their
 * clicks as the face's own signals, so whoever holds the face acts on the file. setAvailable
 * records one reason per opener and rebuilds the shared note from both, while setCopied swaps
 * Copy's text and symbol. FailedFace shows the message as selectable text, adds a room hint only
 * when asked to, and forwards Close and Try Again as signals.
 */
#include "app/render_sheet/done_face.h"

#include <cmath>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStringList>
#include <QVBoxLayout>

#include "app/render_model/path_text.h"
#include "app/render_sheet/sheet_parts.h"
#include "app/theme/dark_button.h"
#include "app/theme/ink.h"
#include "app/theme/optional_anchor.h"
#include "app/theme/plain_label.h"
#include "app/theme/typo.h"

namespace lumivid {

namespace {

// One radius for both the picture and its hairline edge, so the edge follows the picture's rounded
// corners exactly.
constexpr qreal kPosterRadius = 8.0;

// The last frame of the render on film black, or the bare film when there was none.
class Poster : public QWidget {
public:
    Poster(const QImage& frame, QWidget* parent) : QWidget(parent), frame_(frame) {
        // Fixed to DoneFace::posterSize (220 by 140), so the top row's layout neither stretches
        // nor squeezes the poster.
        setFixedSize(DoneFace::posterSize);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintFilmPicture(painter, QRectF(rect()), frame_, kPosterRadius);
        // Drawn after the picture, so the hairline sits on top of the frame's edge rather than
        // under it.
        paintHairlineEdge(painter, QRectF(rect()), kPosterRadius);
    }

private:
    QImage frame_;
};

// A file name on at most two lines, broken anywhere, shortened in the middle so that its
// extension stays in sight.
class FileNameText : public QWidget {
public:
    FileNameText(const QString& name, QWidget* parent) : QWidget(parent), name_(name) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setObjectName(QStringLiteral("fileName"));
        setAccessibleName(name);
        // Starts at one line's height; the first resize, once a real width is known, decides
        // between one line and two.
        fitLines(1);
    }

protected:
    // One line when the name fits on it, else two.
    void resizeEvent(QResizeEvent* event) override {
        const QFontMetricsF metrics(Typo::body());
        // Measured on the whole name, not the elided one, so a name just wider than the widget
        // still gets its second line.
        fitLines(metrics.horizontalAdvance(name_) <= width() ? 1 : 2);
        QWidget::resizeEvent(event);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(Typo::body());
        painter.setPen(Ink::text2());
        const QFontMetricsF metrics(Typo::body());
        // Two lines' worth, less a little for the line break falling inside a character's room.
        const QString shown = metrics.elidedText(name_, Qt::ElideMiddle, width() * 2 - metrics.averageCharWidth() * 2);
        painter.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere, shown);
    }

private:
    void fitLines(int lines) {
        // Rounded up so a fractional spacing is not clipped: 16.4 pixels over two lines gives
        // 32.8, so 33.
        const int height = int(std::ceil(QFontMetricsF(Typo::body()).lineSpacing() * lines));
        // Only set when something differs, so a resize that keeps the line count does not ask the
        // layout for new geometry again.
        if (height != this->height() || minimumHeight() != height) setFixedHeight(height);
    }

    QString name_;
};

// The one style for Show in Files, Copy and Open: secondary and small, each with its symbol beside
// the text.
DarkButton* smallButton(const QString& text, const QString& symbol, QWidget* parent) {
    auto* button = new DarkButton(text, {DarkButtonStyle::Kind::secondary, DarkButtonStyle::Size::small}, parent);
    button->setSymbol(symbol);
    return button;
}

}  // namespace

DoneFace::DoneFace(const std::filesystem::path& file, const QImage& poster, const QString& summary, QWidget* parent,
                   const QString& note)
    : QWidget(parent) {
    setObjectName(QStringLiteral("doneFace"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto* top = new QHBoxLayout;
    top->setSpacing(16);
    top->addWidget(new Poster(poster, this), 0, Qt::AlignTop);
    auto* facts = new QVBoxLayout;
    facts->setSpacing(8);
    auto* title = new QHBoxLayout;
    title->setSpacing(8);
    // The check mark hops as the finished file arrives; the face is made for that file.
    mark_ = new SymbolView(QStringLiteral("checkmark.circle.fill"), Ink::ok(), 18, this);
    mark_->bounce();
    // The room the mark keeps for its hop is taken back from the left margin and from the spacing,
    // so the title stays in line with the text below; with a hopRoom of 3 the spacing becomes 5.
    title->setContentsMargins(-mark_->hopRoom(), 0, 0, 0);
    title->setSpacing(8 - mark_->hopRoom());
    title->addWidget(mark_);
    title->addWidget(plainLabel(QStringLiteral("Your reel is ready"), Typo::headline(), Ink::text(), this));
    title->addStretch(1);
    facts->addLayout(title);
    // Only the file name is shown here, not the folder it was written into.
    facts->addWidget(new FileNameText(pathText(file.filename()), this));
    auto* summaryText = plainLabel(summary, monoFont(11, QFont::Medium), Ink::text3(), this);
    summaryText->setObjectName(QStringLiteral("fileSummary"));
    facts->addWidget(summaryText);
    // Added only for a non-empty note, so a clean movie leaves no empty row between the summary
    // and the buttons.
    if (!note.isEmpty()) {
        auto* warning = wrappingLabel(note, Typo::small(), Ink::warn(), this);
        warning->setObjectName(QStringLiteral("movieNote"));
        facts->addWidget(warning);
    }
    facts->addSpacing(4);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    // Kept in show_ as well, since button() and setAvailable reach the opener buttons through
    // these members.
    auto* show = show_ = smallButton(QStringLiteral("Show in Files"), QStringLiteral("folder"), this);
    show->setObjectName(QStringLiteral("showInFilesButton"));
    connect(show, &DarkButton::clicked, this, &DoneFace::showInFilesRequested);
    actions->addWidget(show);
    copy_ = smallButton(QStringLiteral("Copy"), QStringLiteral("doc.on.doc"), this);
    copy_->setObjectName(QStringLiteral("copyButton"));
    copy_->setToolTip(QStringLiteral("Copy the video so you can paste it into a chat, an email or Files"));
    connect(copy_, &DarkButton::clicked, this, &DoneFace::copyRequested);
    actions->addWidget(copy_);
    auto* open = open_ = smallButton(QStringLiteral("Open"), QStringLiteral("play.rectangle"), this);
    open->setObjectName(QStringLiteral("openButton"));
    connect(open, &DarkButton::clicked, this, &DoneFace::openRequested);
    actions->addWidget(open);
    actions->addStretch(1);
    facts->addLayout(actions);
    // Made empty and hidden; only setAvailable fills it and shows it.
    unavailable_ = wrappingLabel(QString(), Typo::small(), Ink::text3(), this);
    unavailable_->setObjectName(QStringLiteral("unavailableNote"));
    unavailable_->hide();
    facts->addWidget(unavailable_);
    facts->addStretch(1);
    top->addLayout(facts, 1);
    column->addLayout(top);

    auto* bottom = new QHBoxLayout;
    auto* another = new DarkButton(QStringLiteral("Render Another"),
                                   {DarkButtonStyle::Kind::quiet, DarkButtonStyle::Size::regular}, this);
    another->setObjectName(QStringLiteral("renderAnotherButton"));
    connect(another, &DarkButton::clicked, this, &DoneFace::renderAnotherRequested);
    bottom->addWidget(another);
    bottom->addStretch(1);
    done_ =
        new DarkButton(QStringLiteral("Done"), {DarkButtonStyle::Kind::primary, DarkButtonStyle::Size::regular}, this);
    done_->setObjectName(QStringLiteral("doneButton"));
    OptionalAnchor{QStringLiteral("exportDone")}.apply(done_);
    connect(done_, &DarkButton::clicked, this, &DoneFace::doneRequested);
    bottom->addWidget(done_);
    column->addLayout(bottom);
}

// Every opener other than showInFiles maps to the Open button.
DarkButton* DoneFace::button(Opener opener) const { return opener == Opener::showInFiles ? show_ : open_; }

void DoneFace::setAvailable(Opener opener, bool available, const QString& why) {
    button(opener)->setEnabled(available);
    (opener == Opener::showInFiles ? showWhy_ : openWhy_) = available ? QString() : why;
    QStringList reasons;
    // Show's reason comes before Open's and they are joined by a space; when neither has a reason
    // the note hides rather than leaving an empty row.
    for (const QString& why : {showWhy_, openWhy_})
        if (!why.isEmpty()) reasons << why;
    const QString text = reasons.join(u' ');
    unavailable_->setText(text);
    unavailable_->setVisible(!text.isEmpty());
}

// Reads a hidden note as empty, whatever text it last held.
QString DoneFace::unavailableText() const { return unavailable_->isHidden() ? QString() : unavailable_->text(); }

// Only swaps the label and symbol; going back to "Copy" after a moment is left to the caller.
void DoneFace::setCopied(bool copied) {
    copy_->setText(copied ? QStringLiteral("Copied") : QStringLiteral("Copy"));
    copy_->setSymbol(copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"));
}

FailedFace::FailedFace(const QString& message, bool wantedRoom, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("failedFace"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* title = new QHBoxLayout;
    title->setSpacing(8);
    title->addWidget(new SymbolView(QStringLiteral("exclamationmark.triangle.fill"), Ink::warn(), 16, this));
    title->addWidget(plainLabel(QStringLiteral("The render didn’t finish"), Typo::headline(), Ink::text(), this));
    title->addStretch(1);
    column->addLayout(title);
    auto* said = wrappingLabel(message, Typo::body(), Ink::text2(), this);
    said->setObjectName(QStringLiteral("failureMessage"));
    // Selectable, so the user can copy the failure's words into a message or a search.
    said->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(said);
    // Only where the movie found no room: a folder that takes no file, or the recording's sound
    // that can't be read, is not helped by freeing space.
    if (wantedRoom) {
        auto* hint =
            wrappingLabel(QStringLiteral("Check there’s free space in the export folder, or try a lower quality."),
                          Typo::small(), Ink::text3(), this);
        hint->setObjectName(QStringLiteral("failureHint"));
        column->addWidget(hint);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* close =
        new DarkButton(QStringLiteral("Close"), {DarkButtonStyle::Kind::quiet, DarkButtonStyle::Size::regular}, this);
    close->setObjectName(QStringLiteral("closeButton"));
    connect(close, &DarkButton::clicked, this, &FailedFace::closeRequested);
    buttons->addWidget(close);
    // Added after Close and a stretch, so Try Again, the primary action, sits at the far right.
    auto* again = new DarkButton(QStringLiteral("Try Again"),
                                 {DarkButtonStyle::Kind::primary, DarkButtonStyle::Size::regular}, this);
    again->setObjectName(QStringLiteral("tryAgainButton"));
    connect(again, &DarkButton::clicked, this, &FailedFace::tryAgainRequested);
    buttons->addWidget(again);
    column->addLayout(buttons);
}

}  // namespace lumivid
