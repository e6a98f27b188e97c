#include "app/render_sheet/render_sheet.h"

#include <algorithm>
#include <chrono>

#include <QClipboard>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPixmap>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "app/library_model/library.h"
#include "app/log/app_log.h"
#include "app/polish/motion.h"
#include "app/polish/reduced_motion.h"
#include "app/render_model/path_text.h"
#include "app/render_model/render_job.h"
#include "app/render_sheet/done_face.h"
#include "app/render_sheet/folder_button.h"
#include "app/render_sheet/output_name.h"
#include "app/render_sheet/render_texts.h"
#include "app/render_sheet/running_face.h"
#include "app/render_sheet/setup_face.h"
#include "app/render_sheet/sheet_parts.h"
#include "app/settings/settings_store.h"
#include "app/theme/dark_button.h"
#include "app/theme/fonts.h"
#include "app/theme/ink.h"
#include "app/theme/numeric_text.h"
#include "app/theme/plain_label.h"
#include "app/theme/scale_fade_effect.h"
#include "app/theme/toast_host.h"
#include "core/common/thread_handover.h"
#include "core/composition/still.h"
#include "platform/desktop/desktop_handlers.h"
#include "platform/desktop/desktop_opener.h"
#include "platform/desktop/file_manager.h"

namespace lumivid {

namespace {

// Where the sheet's toasts rest above the window's bottom edge.
constexpr qreal kToastBottom = 22.0;
// How long Copy's button says "Copied".
constexpr int kCopiedMs = 1800;
// A face enters from this size, about its centre.
constexpr double kEnteringScale = 0.98;

QString defaultName(const RenderSource& source, RenderPreset preset) {
    return QString::fromStdString(defaultBaseName(source.project.info().name, preset));
}

QString shownName(const std::filesystem::path& file) { return pathText(file.filename()); }

QUrl fileUrl(const std::filesystem::path& file) { return QUrl::fromLocalFile(pathText(file)); }

// What a face draws, on nothing: the panel under it shows through as it does under the face.
QPixmap transparentPicture(QWidget& face) {
    const qreal scale = face.devicePixelRatioF();
    QPixmap picture((QSizeF(face.size()) * scale).toSize());
    picture.setDevicePixelRatio(scale);
    picture.fill(Qt::transparent);
    face.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    return picture;
}

// A thin line across the sheet under its header.
class Hairline : public QWidget {
public:
    explicit Hairline(QWidget* parent) : QWidget(parent) {
        setFixedHeight(1);
        setAutoFillBackground(true);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, Ink::hairline());
        setPalette(palette);
    }
};

}  // namespace

RenderSheetView::RenderSheetView(RenderSource source, RenderSheetServices services, QWidget* parent)
    : QWidget(parent),
      source_(std::move(source)),
      services_(std::move(services)),
      store_(*services_.settings),
      job_(RenderJob::create(*services_.runs)) {
    setObjectName(QStringLiteral("renderSheet"));
    setFixedWidth(sheetWidth);
    if (services_.freeBytes) job_->setFreeBytes(services_.freeBytes);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 16, 20, 16);
    header->setSpacing(12);
    title_ = plainLabel(QString(), Fonts::font(FontDesign::text, 22, QFont::DemiBold), Ink::text(), this);
    title_->setObjectName(QStringLiteral("sheetTitle"));
    titleFade_ = new QGraphicsOpacityEffect(title_);
    titleFade_->setEnabled(false);
    title_->setGraphicsEffect(titleFade_);
    header->addWidget(title_, 0, Qt::AlignBaseline);
    summary_ = new NumericText(QString(), this);
    summary_->setObjectName(QStringLiteral("sheetSummary"));
    summary_->setFont(monoFont(11, QFont::Medium));
    summary_->setColor(Ink::text3());
    summary_->setAnimation(Motion::snappy());
    header->addWidget(summary_, 0, Qt::AlignBaseline);
    header->addStretch(1);
    column->addLayout(header);
    column->addWidget(new Hairline(this));
    faceArea_ = new QVBoxLayout;
    faceArea_->setContentsMargins(20, 20, 20, 20);
    column->addLayout(faceArea_);
    // Laid out taller than it asks while the sheet shrinks to a shorter face: the room left
    // over goes below the face, which keeps its own height at the top.
    column->addStretch(1);

    if (const auto& preset = debugPreset()) {
        store_.setValue(SettingsStore::renderPreset, QString::fromUtf8(rawValue(*preset)));
    }
    // Each showing starts from the stored preset's own name, whatever an earlier one held.
    shownPreset_ = chosenPreset(store_.value(SettingsStore::renderPreset).toStdString());
    fileName_ = defaultName(source_, shownPreset_);
    summary_->showText(RenderTexts::summary(source_.map.compDuration(), outputSize(), options().frameRate()));

    fade_.setOnFrame([this] {
        // The title changes as the faces begin to move, not at the jump to 0 that starts the
        // fade, and comes in with the new face.
        if (title_->text() != faceTitle_ && fade_.value() > 0) {
            title_->setText(faceTitle_);
            titleFade_->setEnabled(true);
        }
        if (titleFade_->isEnabled()) {
            titleFade_->setOpacity(std::clamp(fade_.value(), 0.0, 1.0));
            if (!fade_.isRunning() && fade_.value() >= 1.0) titleFade_->setEnabled(false);
        }
        if (leaving_) {
            if (auto* effect = qobject_cast<ScaleFadeEffect*>(leaving_->graphicsEffect())) {
                effect->setOpacity(std::clamp(1.0 - fade_.value(), 0.0, 1.0));
            }
            // Gone once the new face is fully in (not at the jump to 0 that starts the fade).
            if (!fade_.isRunning() && fade_.value() >= 1.0) delete leaving_.data();
        }
        if (!face_) return;
        if (auto* effect = qobject_cast<ScaleFadeEffect*>(face_->graphicsEffect())) {
            effect->setOpacity(fade_.value());
            // A face grows from 0.98 as it fades in; with less motion asked for it only fades.
            effect->setScale(reducedMotion() ? 1.0 : kEnteringScale + (1.0 - kEnteringScale) * fade_.value());
            // Drawn plainly once fully in (not at the jump to 0 that starts the fade).
            if (!fade_.isRunning() && fade_.value() >= 1.0) face_->setGraphicsEffect(nullptr);
        }
    });
    connect(job_.get(), &RenderJob::stateChanged, this, &RenderSheetView::showFace);
    connect(&store_, &SettingsStore::changed, this, &RenderSheetView::followSetting);
    demoJob() = job_;
    if (const auto& forced = debugState()) {
        showDebugState(*forced);
        // The done face takes its poster as it is made; the still comes after it.
        if (forced->state.kind == RenderState::Kind::done) {
            connect(
                job_.get(), &RenderJob::figuresChanged, this,
                [this] {
                    if (doneFace() != nullptr) showFace();
                },
                Qt::SingleShotConnection);
        }
    }
    showFace();
    fade_.jumpTo(1.0);
    if (face_) face_->setGraphicsEffect(nullptr);
}

RenderSheetView::~RenderSheetView() = default;

std::optional<RenderPreset>& RenderSheetView::debugPreset() {
    static std::optional<RenderPreset> preset;
    return preset;
}

std::optional<RenderSheetView::DebugState>& RenderSheetView::debugState() {
    static std::optional<DebugState> state;
    return state;
}

std::weak_ptr<RenderJob>& RenderSheetView::demoJob() {
    static std::weak_ptr<RenderJob> job;
    return job;
}

void RenderSheetView::showDebugState(const DebugState& forced) {
    // The figures count 60 frames a second whatever the preset, as the pictures of the running
    // face have always shown them.
    const double progress = std::clamp(forced.progress, 0.0, 1.0);
    const int total = static_cast<int>(source_.map.compDuration() * 60.0);
    const int index = static_cast<int>(progress * total);
    job_->setState(forced.state);
    job_->showFigures(progress, RenderJob::Clock::now() - std::chrono::seconds(6), QImage(), index, total);
    // The still is drawn off the main thread; a sheet or job gone by then takes nothing.
    const Project project = source_.project;
    const ProjectSettings settings = source_.settings;
    const double at = progress * project.info().duration;
    const std::weak_ptr<RenderJob> weakJob = job_;
    startOnPool(*QThreadPool::globalInstance(), [project, settings, at, weakJob] {
        Result<QImage> still = Still::render(project, at, 640, settings, RenderOptions{});
        if (!still) return;
        callOnMainThread([weakJob, picture = std::move(*still)] {
            const std::shared_ptr<RenderJob> job = weakJob.lock();
            if (!job) return;
            job->showFigures(job->progress(), job->started(), picture, job->frameIndex(), job->frameTotal());
        });
    });
}

ExportOptions RenderSheetView::options() const {
    return presetOptions(chosenPreset(store_.value(SettingsStore::renderPreset).toStdString()),
                         store_.value(SettingsStore::exportShortSide), store_.value(SettingsStore::exportFPS),
                         store_.value(SettingsStore::gifWidth));
}

QSize RenderSheetView::outputSize() const {
    return options().outputSize(source_.settings, source_.project.sourceSize());
}

std::filesystem::path RenderSheetView::destination() const {
    const RenderPreset preset = chosenPreset(store_.value(SettingsStore::renderPreset).toStdString());
    return renderDestination(fileName_, defaultName(source_, preset), LibraryFolders::exportFolder(store_), options().format);
}

QString RenderSheetView::title() const { return faceTitle_; }

QString RenderSheetView::shownTitle() const { return title_->text(); }
QString RenderSheetView::summary() const { return summary_->text(); }

SetupFace* RenderSheetView::setupFace() const { return qobject_cast<SetupFace*>(face_.data()); }
RunningFace* RenderSheetView::runningFace() const { return qobject_cast<RunningFace*>(face_.data()); }
DoneFace* RenderSheetView::doneFace() const { return qobject_cast<DoneFace*>(face_.data()); }
FailedFace* RenderSheetView::failedFace() const { return qobject_cast<FailedFace*>(face_.data()); }
QWidget* RenderSheetView::leavingFace() const { return leaving_.data(); }

QSize RenderSheetView::sizeHint() const {
    QLayout* column = layout();
    const int height =
        column->hasHeightForWidth() ? column->totalHeightForWidth(sheetWidth) : column->totalSizeHint().height();
    return {sheetWidth, height};
}

void RenderSheetView::letFaceGo() {
    if (leaving_) delete leaving_.data();
    if (!face_) return;
    // The face that leaves fades out where it stood, as a picture: nothing on it can be
    // pressed any more, and nothing on it goes on changing.
    if (isVisible() && !face_->size().isEmpty()) {
        leaving_ = new QLabel(this);
        leaving_->setObjectName(QStringLiteral("leavingFace"));
        leaving_->setAttribute(Qt::WA_TransparentForMouseEvents);
        leaving_->setPixmap(transparentPicture(*face_));
        leaving_->setGeometry(face_->geometry());
        leaving_->setGraphicsEffect(new ScaleFadeEffect(leaving_));
        leaving_->show();
    }
    delete face_.data();
}

void RenderSheetView::showFace() {
    const RenderState& state = job_->state();
    letFaceGo();
    QWidget* face = nullptr;
    switch (state.kind) {
        case RenderState::Kind::setup: {
            faceTitle_ = QStringLiteral("Render");
            auto* setup = new SetupFace(source_, store_, *services_.toaster, fileName_, this);
            connect(setup, &SetupFace::renderRequested, this, &RenderSheetView::startRender);
            connect(setup, &SetupFace::cancelRequested, this, &RenderSheetView::dismissRequested);
            connect(setup, &SetupFace::chooseFolderRequested, this, &RenderSheetView::chooseFolder);
            connect(setup, &SetupFace::fileNameEdited, this, [this](const QString& name) { fileName_ = name; });
            face = setup;
            break;
        }
        case RenderState::Kind::running:
            faceTitle_ = QStringLiteral("Rendering");
            face = new RunningFace(job_, options(), this);
            break;
        case RenderState::Kind::done: {
            faceTitle_ = QStringLiteral("Developed");
            std::error_code unreadable;
            const auto bytes = std::filesystem::file_size(state.file, unreadable);
            auto* done = new DoneFace(
                state.file, job_->frame(),
                RenderTexts::fileSummary(unreadable ? 0 : qint64(bytes), source_.map.compDuration(), outputSize()),
                this, state.note);
            done->setCopied(copied_);
            offerOpeners(*done, state.file);
            connect(done, &DoneFace::showInFilesRequested, this, &RenderSheetView::showInFiles);
            connect(done, &DoneFace::copyRequested, this, &RenderSheetView::copyFile);
            connect(done, &DoneFace::openRequested, this, &RenderSheetView::openFile);
            connect(done, &DoneFace::renderAnotherRequested, this, [this] { job_->setState(RenderState::setup()); });
            connect(done, &DoneFace::doneRequested, this, &RenderSheetView::dismissRequested);
            face = done;
            break;
        }
        case RenderState::Kind::failed: {
            faceTitle_ = QStringLiteral("Render stopped");
            auto* failed = new FailedFace(state.message, state.wantedRoom, this);
            connect(failed, &FailedFace::closeRequested, this, &RenderSheetView::dismissRequested);
            connect(failed, &FailedFace::tryAgainRequested, this, [this] { job_->setState(RenderState::setup()); });
            face = failed;
            break;
        }
    }
    face_ = face;
    faceArea_->addWidget(face);
    face->show();
    // Over the picture of the face that left, which fades out as this one fades in.
    face->raise();
    // The keys go on reaching the sheet (Return and Esc) when the face they were in has gone.
    if (isVisible()) face->setFocus();
    // The new face fades in as the old one's picture fades out.
    auto* effect = new ScaleFadeEffect(face);
    effect->setOpacity(0.0);
    effect->setScale(reducedMotion() ? 1.0 : kEnteringScale);
    face->setGraphicsEffect(effect);
    fade_.jumpTo(0.0);
    fade_.animateTo(1.0, reducedMotion() ? Motion::fade() : Motion::spring());
    updateGeometry();
}

void RenderSheetView::followSetting(const QString& key) {
    if (SettingsStore::is(key, SettingsStore::renderPreset)) {
        const RenderPreset preset = chosenPreset(store_.value(SettingsStore::renderPreset).toStdString());
        // A name the user typed stays; the name the sheet gave follows the preset.
        if (fileName_.isEmpty() || fileName_ == defaultName(source_, shownPreset_)) {
            fileName_ = defaultName(source_, preset);
            if (SetupFace* setup = setupFace()) setup->setFileName(fileName_);
        }
        shownPreset_ = preset;
    }
    showSummary();
}

void RenderSheetView::showSummary() {
    const QString text = RenderTexts::summary(source_.map.compDuration(), outputSize(), options().frameRate());
    if (text != summary_->text()) summary_->setText(text);
}

void RenderSheetView::startRender() {
    SetupFace* setup = setupFace();
    if (setup == nullptr || !setup->renderButton()->isEnabled()) return;
    job_->run(RenderJob::Request{source_.project, source_.settings, options(), destination(), source_.wallpaper,
                                 source_.rendered});
}

void RenderSheetView::chooseFolder() {
    if (SetupFace* setup = setupFace())
        setup->folderButton()->chooseFolder(services_.fileChooser.get(), services_.freeBytes);
}

void RenderSheetView::tell(const QString& text, const Error& error) {
    qCWarning(renderSheetLog).noquote() << text << QString::fromStdString(error.describe());
    toaster_.show(text, QStringLiteral("exclamationmark.triangle.fill"), Ink::warn());
}

bool RenderSheetView::fileIsThere(const std::filesystem::path& file) {
    std::error_code unreadable;
    if (std::filesystem::exists(file, unreadable)) return true;
    // Moved or deleted since the render: no file manager or player is to blame.
    tell(QStringLiteral("“%1” is no longer in its folder").arg(shownName(file)),
         Error{ErrorDomain::platform, "The rendered file is gone.", pathText(file).toStdString()});
    return false;
}

DesktopHandlers::Kind RenderSheetView::movieKind(const std::filesystem::path& file) {
    return file.extension() == ".gif" ? DesktopHandlers::Kind::gif : DesktopHandlers::Kind::mp4;
}

void RenderSheetView::offerOpeners(DoneFace& done, const std::filesystem::path& file) {
    const QString noFiles = QStringLiteral("No program on this desktop shows folders.");
    const QString noPlayer = movieKind(file) == DesktopHandlers::Kind::gif
                                 ? QStringLiteral("No program on this desktop opens GIFs.")
                                 : QStringLiteral("No program on this desktop plays MP4 movies.");
    if (!services_.fileManager) done.setAvailable(DoneFace::Opener::showInFiles, false, noFiles);
    if (!services_.openFile) done.setAvailable(DoneFace::Opener::open, false, noPlayer);
    if (!services_.handlers) return;
    // Asked off the main thread; the face follows the answers, and a failure learnt later.
    QPointer<DoneFace> face(&done);
    if (services_.fileManager) {
        services_.handlers->ask(DesktopHandlers::Kind::folder, &done, [face, noFiles](bool available) {
            if (face) face->setAvailable(DoneFace::Opener::showInFiles, available, noFiles);
        });
    }
    if (services_.openFile) {
        services_.handlers->ask(movieKind(file), &done, [face, noPlayer](bool available) {
            if (face) face->setAvailable(DoneFace::Opener::open, available, noPlayer);
        });
    }
}

void RenderSheetView::learnNone(DesktopHandlers::Kind kind, const Status& failed) {
    // Nothing on the desktop opened it: the buttons of this kind are off from now on, saying why.
    if (failed || !services_.handlers) return;
    const Error& error = failed.error();
    if (error.domain == ErrorDomain::platform && error.code == DesktopOpener::kNoProgram)
        services_.handlers->learnNone(kind);
}

void RenderSheetView::showInFiles() {
    const std::filesystem::path file = job_->state().file;
    if (!fileIsThere(file)) return;
    const QString text = QStringLiteral("No file manager could show “%1”").arg(shownName(file));
    if (!services_.fileManager) {
        tell(text, Error{ErrorDomain::platform, "There is no file manager on this desktop."});
        return;
    }
    services_.fileManager->showItem(file, [self = QPointer<RenderSheetView>(this), text](const Status& shown) {
        if (shown || !self) return;
        self->tell(text, shown.error());
        self->learnNone(DesktopHandlers::Kind::folder, shown);
    });
}

void RenderSheetView::copyFile() {
    const QUrl url = fileUrl(job_->state().file);
    auto* data = new QMimeData;
    data->setUrls({url});
    // File managers of the GNOME family paste a copied file from this form.
    data->setData(QStringLiteral("x-special/gnome-copied-files"), "copy\n" + url.toEncoded());
    QGuiApplication::clipboard()->setMimeData(data);
    copied_ = true;
    if (DoneFace* done = doneFace()) done->setCopied(true);
    // Each press turns the label back on its own time; a second press does not put it off.
    QTimer::singleShot(kCopiedMs, this, [this] {
        copied_ = false;
        if (DoneFace* done = doneFace()) done->setCopied(false);
    });
}

void RenderSheetView::openFile() {
    const std::filesystem::path file = job_->state().file;
    if (!fileIsThere(file)) return;
    const QString text = QStringLiteral("No application could open “%1”").arg(shownName(file));
    if (!services_.openFile) {
        tell(text, Error{ErrorDomain::platform, "There is no way to open files on this desktop."});
        return;
    }
    services_.openFile(file, [self = QPointer<RenderSheetView>(this), text, kind = movieKind(file)](const Status& opened) {
        if (opened || !self) return;
        self->tell(text, opened.error());
        self->learnNone(kind, opened);
    });
}

void RenderSheetView::pressReturn() {
    switch (job_->state().kind) {
        case RenderState::Kind::setup: startRender(); break;
        case RenderState::Kind::done: emit dismissRequested(); break;
        case RenderState::Kind::running:
        case RenderState::Kind::failed: break;
    }
}

void RenderSheetView::pressEscape() {
    switch (job_->state().kind) {
        case RenderState::Kind::running: job_->stop(); break;
        case RenderState::Kind::setup:
        case RenderState::Kind::done:
        case RenderState::Kind::failed: emit dismissRequested(); break;
    }
}

RenderSheet::RenderSheet(RenderSource source, RenderSheetServices services, QWidget* window)
    : Sheet(new RenderSheetView(std::move(source), std::move(services)), {}, window) {
    view_ = static_cast<RenderSheetView*>(content());
    connect(view_, &RenderSheetView::dismissRequested, this, &Sheet::reject);
    toastHost_ = new ToastHost(view_->toaster(), kToastBottom, this);
}

// The host draws the view's toaster, which goes with the view: the host goes first.
RenderSheet::~RenderSheet() { delete toastHost_; }

RenderSheet* RenderSheet::present(RenderSource source, RenderSheetServices services, QWidget* window) {
    auto* sheet = new RenderSheet(std::move(source), std::move(services), window);
    sheet->open();
    return sheet;
}

void RenderSheet::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            view_->pressReturn();
            return;
        }
        if (event->key() == Qt::Key_Escape) {
            view_->pressEscape();
            return;
        }
    }
    event->accept();
}

}  // namespace lumivid
