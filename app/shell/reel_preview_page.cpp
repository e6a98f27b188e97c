/*
 * Builds the open reel's preview page as a column: the preview takes the free height, a centred
 * load-error note sits under it, and a button row puts the reel's name between two stretches. The
 * page keeps no state of its own. Clicks and Space go to EditorModel or Navigation, and the
 * model's signals push frames, canvas aspect, load errors and the play state back into the
 * widgets. Lambda connections use the page or one of its children as context, so they end when the
 * page is deleted.
 */
#include "app/shell/reel_preview_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

#include "app/editor/editor_model.h"
#include "app/editor/preview_view.h"
#include "app/shell/navigation.h"
#include "app/theme/dark_button.h"
#include "app/theme/failure_note.h"
#include "app/theme/ink.h"
#include "app/theme/typo.h"

namespace lumivid {

namespace {

// Regular-size button of the given kind; the object name is read as Latin-1.
DarkButton* button(const QString& text, const QString& symbol, DarkButtonStyle::Kind kind, const char* name,
                   QWidget* parent) {
    auto* made = new DarkButton(text, {kind, DarkButtonStyle::Size::regular}, parent);
    made->setSymbol(symbol);
    made->setObjectName(QString::fromLatin1(name));
    return made;
}

}  // namespace

QWidget* makeReelPreviewPage(Navigation& navigation, EditorModel& model, std::function<void(QWidget* page)> render,
                             QWidget* parent) {
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("reelPage"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 24, 24, 18);
    layout->setSpacing(14);

    auto* preview = new PreviewView(page);
    preview->setObjectName(QStringLiteral("preview"));
    preview->setCanvasAspect(model.canvasAspect());
    // Stretch 1 gives the preview all spare height; the note and the row keep their size hints.
    layout->addWidget(preview, 1);

    auto* problem = new FailureNote(page);
    problem->setObjectName(QStringLiteral("loadError"));
    layout->addWidget(problem, 0, Qt::AlignHCenter);
    // Text and visibility come from the same optional, so with no error the note is hidden and
    // empty.
    const auto showProblem = [problem, &model] {
        problem->setText(model.loadError().value_or(QString()));
        problem->setVisible(model.loadError().has_value());
    };
    // Run once now, so a model that already failed shows its note before any loadErrorChanged
    // arrives.
    showProblem();

    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    auto* back = button(QObject::tr("Library"), QStringLiteral("chevron.left"), DarkButtonStyle::Kind::secondary,
                        "libraryButton", page);
    auto* play = button(QObject::tr("Play"), QStringLiteral("play.fill"), DarkButtonStyle::Kind::secondary,
                        "playButton", page);
    play->setToolTip(QObject::tr("Play (Space)"));
    // One width for both words, so the button neither clips "Pause" nor jumps as it changes.
    play->setText(QObject::tr("Pause"));
    const int pauseWidth = play->sizeHint().width();
    play->setText(QObject::tr("Play"));
    // For example, a Pause hint of 96 and a Play hint of 84 give a minimum width of 96.
    play->setMinimumWidth(std::max(pauseWidth, play->sizeHint().width()));
    auto* name = new QLabel(QString::fromStdString(model.project().info().name), page);
    name->setFont(Typo::headline());
    QPalette palette = name->palette();
    palette.setColor(QPalette::WindowText, Ink::text());
    name->setPalette(palette);
    auto* renderButton = button(QObject::tr("Render…"), QStringLiteral("film.stack"), DarkButtonStyle::Kind::primary,
                                "renderButton", page);
    row->addWidget(back);
    row->addWidget(play);
    row->addStretch(1);
    row->addWidget(name);
    row->addStretch(1);
    row->addWidget(renderButton);
    layout->addLayout(row);

    // Clearing the open reel takes the window back to the library; navigation must outlive the
    // page.
    QObject::connect(back, &DarkButton::clicked, page,
                     [navigation = &navigation] { navigation->setOpenProject(std::nullopt); });
    QObject::connect(play, &DarkButton::clicked, &model, &EditorModel::togglePlay);
    // An empty render function leaves the button inert.
    QObject::connect(renderButton, &DarkButton::clicked, page, [page, render] {
        if (render) render(page);
    });
    auto* space = new QShortcut(QKeySequence(Qt::Key_Space), page);
    // Space fires only while focus is inside the page.
    space->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(space, &QShortcut::activated, &model, &EditorModel::togglePlay);

    QObject::connect(&model, &EditorModel::frameReady, preview,
                     [preview](std::shared_ptr<const QImage> frame) { preview->setImage(std::move(frame)); });
    QObject::connect(&model, &EditorModel::settingsChanged, preview,
                     [preview, &model] { preview->setCanvasAspect(model.canvasAspect()); });
    QObject::connect(&model, &EditorModel::loadErrorChanged, problem, showProblem);
    // Follows the clock rather than the button, so Space and any other play source also update the
    // text, symbol and tooltip together.
    QObject::connect(&model.clock(), &PlaybackClock::isPlayingChanged, play, [play, &model] {
        const bool playing = model.clock().isPlaying();
        play->setText(playing ? QObject::tr("Pause") : QObject::tr("Play"));
        play->setSymbol(playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"));
        play->setToolTip(playing ? QObject::tr("Pause (Space)") : QObject::tr("Play (Space)"));
    });
    return page;
}

}  // namespace lumivid
