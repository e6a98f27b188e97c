#include "app/library/library_view.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include "app/library/access_banner.h"
#include "app/library/day_section.h"
#include "app/library/empty_library_view.h"
#include "app/library/ghost_layer.h"
#include "app/library/no_matches_view.h"
#include "app/library/record_button.h"
#include "app/library/reel_actions.h"
#include "app/library/reel_card.h"
#include "app/library/reel_grid.h"
#include "app/library/rename_sheet.h"
#include "app/library/section_stack.h"
#include "app/library/transition_slot.h"
#include "app/library_model/library.h"
#include "app/library_model/recorder_key.h"
#include "app/library_model/recording_desk.h"
#include "app/library_model/reel_list.h"
#include "app/library_model/reel_pictures.h"
#include "app/library_model/screen_access_model.h"
#include "app/log/app_log.h"
#include "app/polish/reduced_motion.h"
#include "app/polish/toaster.h"
#include "app/polish/with_motion.h"
#include "app/theme/app_look.h"
#include "app/theme/dark_button.h"
#include "app/theme/destructive_action.h"
#include "app/theme/fonts.h"
#include "app/theme/ink.h"
#include "app/theme/numeric_text.h"
#include "app/theme/plain_label.h"
#include "app/theme/platform_keys.h"
#include "app/theme/reel_mark.h"
#include "app/theme/typo.h"
#include "core/model/time_format.h"
#include "pivora/demo_anchors.h"
#include "platform/desktop/desktop_handlers.h"
#include "platform/desktop/desktop_opener.h"

namespace lumivid {

namespace {

// The content's padding from the window's edges; the right-hand one holds the scroll bar.
constexpr int kLibrarySidePadding = 32;
constexpr int kLibraryTopPadding = 26;
constexpr int kLibraryBottomPadding = 40;

constexpr int kToolbarHeight = 52;
// Import cards stand clear of the toast's pill and its shadow.
constexpr int kImportCardBottom = 70;

// Holds the room of the day sections in the column: as tall as they are at its width, and
// telling the view whenever the column moves or sizes it.
class SectionsPlace final : public QWidget {
public:
    SectionsPlace(QWidget* sections, std::function<void()> placed, QWidget* parent)
        : QWidget(parent), sections_(sections), placed_(std::move(placed)) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return sections_->heightForWidth(width); }
    QSize sizeHint() const override { return {width(), heightForWidth(width())}; }

protected:
    void moveEvent(QMoveEvent* event) override {
        QWidget::moveEvent(event);
        placed_();
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        placed_();
    }

private:
    QWidget* sections_;
    std::function<void()> placed_;
};

void paintBackground(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    palette.setColor(QPalette::Base, color);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

}  // namespace

QString LibraryView::subtitle(const std::vector<Project>& projects) {
    if (projects.empty()) {
        return QStringLiteral("Record a walkthrough — Lumivid develops it into a polished demo.");
    }
    double total = 0;
    for (const Project& project : projects) {
        total += project.info().duration;
    }
    const std::size_t n = projects.size();
    return QString::number(n) + QStringLiteral(" REEL") + (n == 1 ? QString() : QStringLiteral("S")) +
           QStringLiteral(" · ") + QString::fromStdString(formatTime(total)) + QStringLiteral(" RECORDED");
}

LibraryView::LibraryView(Library& library, Toaster& toaster, SettingsStore& settings, QWidget* parent)
    : QWidget(parent), library_(library), toaster_(toaster) {
    actions_ = new ReelActions(library_, toaster_, settings, this);
    actions_->setPanelHost(this, kImportCardBottom);
    connect(actions_, &ReelActions::openRequested, this, &LibraryView::openRequested);
    // The library is dark whatever holds it: its search field and scroll bar take their look
    // from this palette, not from the desktop's.
    setPalette(AppLook::darkPalette(palette()));
    paintBackground(this, Ink::canvas());
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    buildToolbar(outer);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The buttons take the keyboard; the view of the cards shows no ring, so it is no stop of Tab's.
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setWidgetResizable(false);
    paintBackground(scroll_->viewport(), Ink::canvas());
    // The scroll bar coming or going changes the width the cards have.
    scroll_->viewport()->installEventFilter(this);
    outer->addWidget(scroll_, 1);

    content_ = new QWidget;
    paintBackground(content_, Ink::canvas());
    column_ = new QVBoxLayout(content_);
    column_->setContentsMargins(kLibrarySidePadding, kLibraryTopPadding, kLibrarySidePadding, kLibraryBottomPadding);
    column_->setSpacing(28);
    buildHeader(column_);

    // Beneath everything else of the content, so cards gliding into place pass over it.
    ghosts_ = new GhostLayer(content_);

    banner_ = new AccessBanner;
    connect(banner_, &AccessBanner::setUpRequested, this, &LibraryView::permissionRequested);
    bannerSlot_ = new TransitionSlot(banner_, TransitionSlot::Edge::top, content_);
    column_->addWidget(bannerSlot_);

    empty_ = new EmptyLibraryView;
    empty_->setRecorderKey(library_.recorderKey().text());
    empty_->setDesk(library_.recordingDesk().facts());
    connect(&library_.recordingDesk(), &RecordingDesk::changed, empty_,
            [this] { empty_->setDesk(library_.recordingDesk().facts()); });
    connect(empty_, &EmptyLibraryView::recordRequested, this, &LibraryView::recordRequested);
    connect(empty_, &EmptyLibraryView::importRequested, this, [this] { actions_->chooseAndImport(window()); });
    emptySlot_ = new TransitionSlot(empty_, TransitionSlot::Edge::none, content_);
    column_->addWidget(emptySlot_);

    noMatches_ = new NoMatchesView;
    connect(noMatches_, &NoMatchesView::clearRequested, this, [this] { library_.reels().setQuery(QString()); });
    noMatchesSlot_ = new TransitionSlot(noMatches_, TransitionSlot::Edge::none, content_);
    column_->addWidget(noMatchesSlot_);

    sectionsHost_ = new SectionStack(content_);
    sectionsHost_->setOnMoved([this] { placeSections(); });
    sectionsPlace_ = new SectionsPlace(
        sectionsHost_, [this] { placeSections(); }, content_);
    column_->addWidget(sectionsPlace_);
    sectionsGlide_.setOnFrame([this] { placeSections(); });
    column_->addStretch(1);
    scroll_->setWidget(content_);

    auto* shortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+N")), this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, &LibraryView::recordRequested);

    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, &LibraryView::revealCards);
    const ReelList& reels = library_.reels();
    connect(&reels, &ReelList::listChanged, this, [this] {
        staleList_ = true;
        if (isVisible()) {
            catchUp();
        }
    });
    connect(&reels, &ReelList::queryChanged, this, [this](const QString& query) {
        if (search_->text() != query) {
            search_->setText(query);
        }
        staleList_ = true;
        if (isVisible()) {
            catchUp();
        }
    });
    connect(&reels, &ReelList::reelChanged, this, [this](const std::filesystem::path& folder) {
        staleReels_.insert(folder);
        if (isVisible()) {
            catchUp();
        }
    });
    connect(&library_.recovery(), &ReelRecovery::progressed, this, [this] {
        // Only its start and end change what the window shows: the first-run state waits for it.
        if (library_.recovery().progress().has_value() != recovering_) {
            recovering_ = !recovering_;
            staleList_ = true;
            if (isVisible()) {
                catchUp();
            }
        }
    });
    connect(&library_.screenAccess(), &ScreenAccessModel::hasScreenAccessChanged, this, [this] {
        staleBanner_ = true;
        if (isVisible()) {
            catchUp();
        }
    });
    connect(&library_.pictures(), &ReelPictures::thumbnailChanged, this, [this](const std::filesystem::path& folder) {
        if (isVisible()) {
            showThumbnail(folder);
        } else {
            staleThumbnails_.insert(folder);
        }
    });
    connect(&library_.pictures(), &ReelPictures::scrubFramesChanged, this, [this](const std::filesystem::path& folder) {
        if (isVisible()) {
            showScrubFrames(folder);
        } else {
            staleFrames_.insert(folder);
        }
    });
    filled_ = !reels.projects().empty();
    recovering_ = library_.recovery().progress().has_value();
    ghosts_->lower();
    holdThumbnailsAtCardSize();
}

LibraryView::~LibraryView() = default;

void LibraryView::buildToolbar(QVBoxLayout* outer) {
    auto* bar = new QWidget(this);
    bar->setFixedHeight(kToolbarHeight);
    paintBackground(bar, Ink::canvas());
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(10);
    row->addWidget(new ReelMark(22, bar), 0, Qt::AlignVCenter);
    row->addWidget(plainLabel(QStringLiteral("Lumivid"), Typo::headline(), Ink::text(), bar), 0, Qt::AlignVCenter);
    row->addStretch(1);

    search_ = new QLineEdit(bar);
    search_->setPlaceholderText(QStringLiteral("Search reels"));
    search_->setClearButtonEnabled(true);
    // Typing goes to the search only once the user picks it; the window opens without a caret.
    search_->setFocusPolicy(Qt::ClickFocus);
    search_->setFixedWidth(220);
    search_->setFont(Typo::body());
    QPalette palette = search_->palette();
    palette.setColor(QPalette::PlaceholderText, Ink::text3());
    search_->setPalette(palette);
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { library_.reels().setQuery(text); });
    row->addWidget(search_, 0, Qt::AlignVCenter);

    import_ = new DarkButton(QStringLiteral("Import Video"),
                             DarkButtonStyle{DarkButtonStyle::Kind::quiet, DarkButtonStyle::Size::small}, bar);
    import_->setSymbol(QStringLiteral("square.and.arrow.down"));
    import_->setToolTip(QStringLiteral("Develop an existing screen recording (") + platformKeys(u"⇧⌘I") +
                        QStringLiteral(")"));
    connect(import_, &DarkButton::clicked, this, [this] { actions_->chooseAndImport(window()); });
    row->addWidget(import_, 0, Qt::AlignVCenter);
    outer->addWidget(bar);

    auto* rule = new QWidget(this);
    rule->setFixedHeight(1);
    paintBackground(rule, Ink::hairline());
    outer->addWidget(rule);
}

void LibraryView::buildHeader(QVBoxLayout* column) {
    auto* header = new QWidget(content_);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(6);
    titles->addWidget(
        plainLabel(QStringLiteral("Reels"), Fonts::font(FontDesign::text, 30, QFont::DemiBold), Ink::text(), header));
    subtitle_ = new NumericText(QString(), header);
    subtitle_->setFont(Fonts::font(FontDesign::mono, 11.5, QFont::Medium));
    subtitle_->setColor(Ink::text3());
    // Blank while the first scan runs; the header keeps its height.
    subtitle_->setMinimumHeight(QFontMetrics(subtitle_->font()).height());
    titles->addWidget(subtitle_);
    row->addLayout(titles, 1);
    record_ = new RecordButton(header);
    followRecorderKey();
    connect(&library_.recorderKey(), &RecorderKey::changed, this, &LibraryView::followRecorderKey);
    pivora::demoAnchor(record_, QStringLiteral("record"));
    connect(record_, &DarkButton::clicked, this, &LibraryView::recordRequested);
    row->addWidget(record_, 0, Qt::AlignBottom);
    column->addWidget(header);
}

void LibraryView::followRecorderKey() {
    // Only a key the desktop bound is named: one that does nothing would mislead.
    const QString key = library_.recorderKey().text();
    record_->setKeys(key);
    record_->setToolTip(key.isEmpty()
                            ? QStringLiteral("Choose a screen, window or area and start recording (Ctrl+N)")
                            : QStringLiteral("Choose a screen, window or area and start recording (Ctrl+N, or ") +
                                  key + QStringLiteral(" from any app)"));
    if (empty_) empty_->setRecorderKey(key);
}

int LibraryView::cardNumber(const Project& project) const {
    const auto it = std::find(numbering_.begin(), numbering_.end(), project.folder());
    if (it == numbering_.end()) {
        return 0;
    }
    return int(numbering_.size()) - int(it - numbering_.begin());
}

std::optional<Animation> LibraryView::motionFor(bool changed) const {
    // What changed while the view was hidden is simply there when it shows.
    if (!changed || !isVisible() || catchingUp_) {
        return std::nullopt;
    }
    // An explicit withMotion() around the change (a trash, its undo, a recovery) decides; any
    // other change of the list animates the same way.
    if (auto motion = MotionTransaction::current()) {
        return motion;
    }
    return reducedMotion() ? Motion::fade() : Motion::spring();
}

void LibraryView::ghostCard(ReelCard& card, const Animation& motion) {
    GhostLayer::Leave leave;
    leave.scale = reducedMotion() ? 1.0 : ReelCard::removeScale;
    leave.shadowUnder = card.pictureRect();
    leave.shadowHover = card.hoverAmount();
    ghosts_->addWidget(card, leave, motion);
}

void LibraryView::refreshBanner() {
    const bool shown = !library_.screenAccess().hasScreenAccess();
    const auto motion = motionFor(shown == bannerSlot_->isHidden());
    glideSectionsWith(motion);
    bannerSlot_->setShown(shown, motion, ghosts_);
    fitContent();
}

void LibraryView::glideSectionsWith(const std::optional<Animation>& motion) {
    sectionsMotion_ = motion;
    sectionsFrom_.reset();
    if (motion && !sectionsHost_->isHidden()) {
        sectionsFrom_ = sectionsHost_->y();
    }
}

void LibraryView::placeSections() {
    if (!sectionsPlace_ || !sectionsHost_) {
        return;
    }
    const QRect place = sectionsPlace_->geometry();
    const QRect at(place.x(), place.y() + qRound(sectionsGlide_.value()), place.width(),
                   std::max(place.height(), sectionsHost_->extent()));
    if (sectionsHost_->geometry() != at) {
        sectionsHost_->setGeometry(at);
    }
}

void LibraryView::refreshSubtitle() {
    const std::vector<Project>& projects = library_.reels().projects();
    // Until the first scan is in, an empty list says nothing about the library yet. The
    // figures roll when the number of reels changes; anything else is simply shown.
    const bool loaded = library_.reels().hasLoaded();
    const QString line = loaded ? subtitle(projects) : QString();
    if (loaded && shownCount_ && *shownCount_ != projects.size() && isVisible() && !catchingUp_) {
        subtitle_->setText(line, projects.size() > *shownCount_ ? NumericText::Count::up : NumericText::Count::down);
    } else if (subtitle_->text() != line) {
        subtitle_->showText(line);
    }
    shownCount_ = loaded ? std::optional<std::size_t>(projects.size()) : std::nullopt;
}

void LibraryView::rebuild() {
    const std::vector<Project>& projects = library_.reels().projects();
    numbering_.clear();
    for (const Project& project : projects) {
        numbering_.push_back(project.folder());
    }
    const bool loaded = library_.reels().hasLoaded();
    refreshSubtitle();
    // The first cards of a list (the library's first load) are made on the next pass, so the
    // sections and the cards' first paint land in two frames instead of one.
    const bool firstCards = !filled_;

    const bool none = projects.empty();
    const auto days = none ? std::vector<ReelList::Day>{} : library_.reels().days();
    std::vector<std::filesystem::path> shown;
    for (const ReelList::Day& day : days) {
        for (const Project& reel : day.reels) {
            shown.push_back(reel.folder());
        }
    }
    const std::optional<Animation> motion = filled_ ? motionFor(shown != shown_) : std::nullopt;
    shown_ = std::move(shown);
    glideSectionsWith(motion);

    // Reels being rebuilt are on their way: the first-run state would tell of a library without any.
    emptySlot_->setShown(none && loaded && !recovering_, motion, ghosts_);
    noMatchesSlot_->setShown(!none && days.empty(), motion, ghosts_);
    noMatches_->setQuery(library_.reels().query());

    // A first fill goes in while the host is hidden: the sections then show with it in one go
    // (each shown on its own costs three times as much).
    if (firstCards) {
        sectionsHost_->hide();
    }
    // Sections are kept by title, so the cards of a day that stays keep their state and glide.
    std::vector<QPointer<DaySection>> previous = std::move(sections_);
    sections_.clear();
    for (const ReelList::Day& day : days) {
        const auto kept = std::find_if(previous.begin(), previous.end(),
                                       [&](const QPointer<DaySection>& s) { return s && s->title() == day.title; });
        DaySection* section = nullptr;
        if (kept != previous.end()) {
            section = *kept;
            previous.erase(kept);
        } else {
            ReelGrid::Hooks hooks;
            hooks.number = [this](const Project& p) { return cardNumber(p); };
            hooks.made = [this](ReelCard& c) { setUpCard(c); };
            hooks.revealed = [this](ReelCard& c) { fillCard(c); };
            hooks.hidden = [this](ReelCard& c) { library_.pictures().release(c.project().folder()); };
            hooks.leave = [this](ReelCard& c, const Animation& m) { ghostCard(c, m); };
            section = new DaySection(day.title, {}, std::move(hooks), sectionsHost_);
            if (motion) {
                section->fadeIn(*motion);
            }
        }
        section->setReels(day.reels, motion);
        sections_.push_back(section);
    }
    // Later, not now: the change may come from a card's own menu, still on the stack.
    for (const auto& section : previous) {
        if (section) {
            if (motion && section->isVisible()) {
                ghosts_->addWidget(*section, {}, *motion, section->headerRect());
            }
            section->setReels({}, motion);
            section->hide();
            section->deleteLater();
        }
    }
    std::vector<DaySection*> ordered;
    for (const auto& section : sections_) {
        ordered.push_back(section);
    }
    sectionsHost_->setSections(ordered, motion);
    for (DaySection* section : ordered) {
        section->show();
    }
    sectionsHost_->setVisible(!days.empty());
    sectionsPlace_->setVisible(!days.empty());
    sectionsPlace_->updateGeometry();
    fitContent(firstCards ? Reveal::nextPass : Reveal::now);
    for (const auto& section : sections_) {
        section->grid()->settle();
    }
    // Lists shown before the first scan is in are not a first fill yet.
    filled_ = filled_ || loaded;
}

DaySection* LibraryView::sectionShowing(const std::filesystem::path& folder) const {
    for (const auto& section : sections_) {
        if (section && section->grid()->shows(folder)) {
            return section;
        }
    }
    return nullptr;
}

void LibraryView::updateReel(const std::filesystem::path& folder) {
    const ReelList& reels = library_.reels();
    const Project* reel = reels.find(folder);
    DaySection* section = sectionShowing(folder);
    const bool shows = reel != nullptr && reels.matchesQuery(*reel);
    if (reel == nullptr || shows != (section != nullptr) ||
        (section && section->title() != ReelList::dayTitle(ReelList::dayOf(*reel), reels.today()))) {
        rebuild();
        return;
    }
    if (section) {
        section->grid()->updateReel(*reel);
    }
    refreshSubtitle();
}

void LibraryView::showThumbnail(const std::filesystem::path& folder) {
    // A card out of sight takes its picture when it comes back.
    if (ReelCard* c = card(folder); c && !c->isHidden()) {
        c->setThumb(library_.pictures().thumbnail(folder));
        if (!c->hasThumb()) {
            // Dropped from memory again before it was shown: the card asks once more.
            library_.pictures().requestThumbnail(c->project());
        }
    }
}

void LibraryView::showScrubFrames(const std::filesystem::path& folder) {
    if (ReelCard* c = card(folder)) {
        c->setFrames(library_.pictures().scrubFrames(folder));
    }
}

void LibraryView::catchUp() {
    if (std::exchange(staleBanner_, false)) {
        refreshBanner();
    }
    if (std::exchange(staleList_, false)) {
        staleReels_.clear();
        rebuild();
    }
    for (const auto& folder : std::exchange(staleReels_, {})) {
        updateReel(folder);
    }
    for (const auto& folder : std::exchange(staleThumbnails_, {})) {
        showThumbnail(folder);
    }
    for (const auto& folder : std::exchange(staleFrames_, {})) {
        showScrubFrames(folder);
    }
}

void LibraryView::setUpCard(ReelCard& card) {
    fillCard(card);
    ReelCard* c = &card;
    connect(c, &ReelCard::opened, this, [this, c] { openReel(c->project()); });
    connect(c, &ReelCard::entered, this, [this, c] {
        if (!c->isDamaged()) library_.pictures().loadScrubFrames(c->project());
    });
    connect(c, &ReelCard::menuRequested, this, [this, c](const QPoint& at) { showMenu(c->project(), at); });
}

void LibraryView::fillCard(ReelCard& card) {
    const auto folder = card.project().folder();
    card.setDamaged(library_.reels().isDamaged(folder), library_.reels().isTooLarge(folder));
    // A movie that does not read gives no picture: asking would only log its error again.
    if (card.isDamaged()) return;
    ReelPictures& pictures = library_.pictures();
    card.setThumb(pictures.thumbnail(folder));
    card.setFrames(pictures.scrubFrames(folder));
    // Read from disk (dropped from memory, or only made sure of after the scan) or made now.
    if (!card.hasThumb()) {
        pictures.requestThumbnail(card.project());
    }
}

void LibraryView::fitContent(Reveal reveal) {
    if (!content_ || !scroll_) {
        return;
    }
    holdThumbnailsAtCardSize();
    if (fitting_) {
        // Sizing the content made the scroll bar come or go: the outer pass sizes again.
        refit_ = true;
        return;
    }
    fitting_ = true;
    // Settles at once: a wider content is shorter and never brings the bar back, nor the
    // reverse; the bound only guards against a style where that would not hold.
    for (int pass = 0; pass < 3; ++pass) {
        refit_ = false;
        const int width = scroll_->viewport()->width();
        // The scroll bar takes its room out of the right-hand padding, so the header, the banner
        // and Record keep their places whether it shows or not.
        const int bar = std::max(0, scroll_->width() - width);
        column_->setContentsMargins(kLibrarySidePadding, kLibraryTopPadding,
                                    std::max(0, kLibrarySidePadding - bar), kLibraryBottomPadding);
        // The layout knows how tall the grids are at this width; the scroll area alone would not.
        column_->activate();
        const int height = std::max(column_->totalHeightForWidth(width), scroll_->viewport()->height());
        content_->resize(width, height);
        content_->layout()->setGeometry(QRect(0, 0, width, height));
        ghosts_->setGeometry(0, 0, width, height);
        if (!refit_) {
            break;
        }
    }
    fitting_ = false;
    const int home = sectionsPlace_->y();
    if (sectionsMotion_ && sectionsFrom_ && *sectionsFrom_ != home && !sectionsHost_->isHidden()) {
        sectionsGlide_.jumpTo(*sectionsFrom_ - home);
        sectionsGlide_.animateTo(0.0, *sectionsMotion_);
    }
    sectionsMotion_.reset();
    sectionsFrom_.reset();
    placeSections();
    if (reveal == Reveal::now) {
        revealCards();
    } else {
        QTimer::singleShot(0, this, &LibraryView::revealCards);
    }
}

void LibraryView::holdThumbnailsAtCardSize() {
    // The largest card's picture box: a narrower window's cards scale it down a little, and
    // resizing the window never asks for the pictures again.
    const qreal ratio = devicePixelRatioF();
    const QSize box(ReelGrid::maxColumn, int(std::round(ReelGrid::maxColumn * 9.0 / 16.0)));
    const QSize pixels = (QSizeF(box) * ratio).toSize();
    ReelPictures& pictures = library_.pictures();
    if (pictures.heldSize() == pixels) {
        return;
    }
    pictures.setHeldSize(pixels, ratio);
    // The cards in view hold pictures of the old size: they are read again at the new one.
    for (const auto& section : sections_) {
        for (ReelCard* c : section ? section->grid()->cards() : std::vector<ReelCard*>{}) {
            if (!c->isHidden()) {
                pictures.requestThumbnail(c->project());
            }
        }
    }
}

void LibraryView::revealCards() {
    const QRect viewport(QPoint(0, scroll_->verticalScrollBar()->value()), scroll_->viewport()->size());
    // A screen above and below is made ahead, so scrolling finds its cards ready.
    const QRect wanted = viewport.adjusted(0, -viewport.height(), 0, viewport.height());
    for (const auto& section : sections_) {
        if (!section) {
            continue;
        }
        ReelGrid* grid = section->grid();
        const QPoint origin = grid->mapTo(content_, QPoint(0, 0));
        grid->reveal(wanted.translated(-origin));
    }
}

void LibraryView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitContent();
}

bool LibraryView::eventFilter(QObject* watched, QEvent* event) {
    if (scroll_ && watched == scroll_->viewport() && event->type() == QEvent::Resize && content_ &&
        content_->width() != scroll_->viewport()->width()) {
        fitContent();
    }
    return QWidget::eventFilter(watched, event);
}

void LibraryView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    catchingUp_ = true;
    catchUp();
    catchingUp_ = false;
    fitContent();
}

QString LibraryView::subtitleText() const { return subtitle_->text(); }

std::vector<DaySection*> LibraryView::sections() const {
    std::vector<DaySection*> out;
    for (const auto& section : sections_) {
        if (section) {
            out.push_back(section);
        }
    }
    return out;
}

ReelCard* LibraryView::card(const std::filesystem::path& folder) const {
    for (const auto& section : sections_) {
        if (section) {
            if (ReelCard* c = section->grid()->card(folder)) {
                return c;
            }
        }
    }
    return nullptr;
}

void LibraryView::openReel(const Project& project) {
    if (library_.reels().isDamaged(project.folder())) {
        const QString why = library_.reels().isTooLarge(project.folder())
                                ? QStringLiteral("its project file is larger than %1")
                                      .arg(QLatin1String(Project::kFileLimitText))
                                : QStringLiteral("its recording can’t be read");
        toaster_.show(QStringLiteral("“%1” can’t be opened: %2").arg(QString::fromStdString(project.info().name), why),
                      QStringLiteral("exclamationmark.triangle.fill"), Ink::warn());
        return;
    }
    emit openRequested(project);
}

void LibraryView::beginRename(const Project& project) {
    auto* sheet = new RenameSheet(QString::fromStdString(project.info().name), window());
    connect(sheet, &RenameSheet::renameChosen, this,
            [this, project](const QString& text) { actions_->rename(project, text); });
    renameSheet_ = sheet;
    sheet->open();
}

void LibraryView::showInFiles(const Project& project) {
    // The file manager answers in its own time; by then the library may have closed.
    auto told = [view = QPointer<LibraryView>(this), toaster = QPointer<Toaster>(&toaster_),
                 name = QString::fromStdString(project.info().name)](const Status& shown) {
        if (shown) return;
        qCWarning(libraryLog).noquote() << "showing in Files failed:"
                                        << QString::fromStdString(shown.error().describe());
        if (!view || !toaster) return;
        // Nothing on the desktop shows folders: the menu says so from now on.
        if (const auto& handlers = view->library_.services().handlers;
            handlers && shown.error().domain == ErrorDomain::platform && shown.error().code == DesktopOpener::kNoProgram)
            handlers->learnNone(DesktopHandlers::Kind::folder);
        toaster->show(QStringLiteral("Couldn’t show “%1” in Files").arg(name),
                      QStringLiteral("exclamationmark.triangle.fill"), Ink::warn());
    };
    const auto& files = library_.services().fileManager;
    if (!files) {
        told(Error{ErrorDomain::platform, "There is no file manager on this desktop."});
        return;
    }
    files->showItem(project.rawURL(), told);
}

void LibraryView::moveToTrash(const Project& project) { actions_->trash(project); }

void LibraryView::showMenu(const Project& project, const QPoint& globalPos) {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // A damaged reel can be looked at in Files or deleted, and nothing more.
    if (!library_.reels().isDamaged(project.folder())) {
        menu->addAction(QStringLiteral("Open"), this, [this, project] { openReel(project); });
        menu->addAction(QStringLiteral("Rename…"), this, [this, project] { beginRename(project); });
    }
    QAction* show = menu->addAction(QStringLiteral("Show in Files"), this, [this, project] { showInFiles(project); });
    // Where the desktop surely has nothing to show it with, the item says so and is off.
    const auto& handlers = library_.services().handlers;
    if (!library_.services().fileManager ||
        (handlers && handlers->known(DesktopHandlers::Kind::folder) == std::optional<bool>(false))) {
        show->setText(QStringLiteral("Show in Files — no program here shows folders"));
        show->setEnabled(false);
    } else if (handlers && !handlers->known(DesktopHandlers::Kind::folder)) {
        // Worked out for the next menu; this one offers it.
        handlers->ask(DesktopHandlers::Kind::folder, this, [](bool) {});
    }
    menu->addSeparator();
    markDestructive(menu->addAction(QStringLiteral("Move to Trash"), this, [this, project] { moveToTrash(project); }));
    menu->popup(globalPos);
}

}  // namespace lumivid
