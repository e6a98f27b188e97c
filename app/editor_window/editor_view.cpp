#include "app/editor_window/editor_view.h"

#include <QPointer>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPaintEvent>
#include <QVBoxLayout>

#include <cmath>

#include "app/editor/editor_model.h"
#include "app/editor_window/editor_keys.h"
#include "app/editor_window/save_problem_badge.h"
#include "app/editor_window/stage.h"
#include "app/editor_window/transport_bar.h"
#include "app/render_sheet/render_sheet.h"
#include "app/theme/dark_button.h"
#include "app/theme/fonts.h"
#include "app/theme/hover_button.h"
#include "app/theme/ink.h"
#include "app/theme/plain_label.h"
#include "app/theme/platform_keys.h"
#include "app/theme/typo.h"
#include "core/model/time_format.h"
#include "pivora/demo_anchors.h"

namespace lumivid {

namespace {

// A plain area of one colour.
class Plate final : public QWidget {
public:
    Plate(QColor color, QWidget* parent) : QWidget(parent), color_(std::move(color)) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.fillRect(event->rect(), color_);
    }

private:
    QColor color_;
};

// A whole number of pixels from a measured side: the fraction dropped, never a wild value.
long long wholePixels(double side) {
    if (!std::isfinite(side)) return 0;
    return static_cast<long long>(std::trunc(std::clamp(side, -1e15, 1e15)));
}

}  // namespace

// One place of the layout that another part of the editor fills: it holds one widget over its
// whole area and, for the side panel, a hairline drawn over that widget's trailing edge.
class EditorView::Slot final : public QWidget {
public:
    enum class Edge { none, trailingHairline };

    Slot(Edge edge, QWidget* parent) : QWidget(parent) {
        if (edge == Edge::trailingHairline) {
            hairline_ = new Plate(Ink::hairline(), this);
            hairline_->setAttribute(Qt::WA_OpaquePaintEvent, false);
            hairline_->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        setContent(new Plate(Ink::panel(), this));
        content_->setObjectName(QStringLiteral("placeholder"));
    }

    QWidget* content() const { return content_; }
    void setContent(QWidget* content) {
        if (content == content_) return;
        delete content_;
        content_ = content;
        if (!content_) return;
        content_->setParent(this);
        content_->setGeometry(rect());
        content_->show();
        if (hairline_) hairline_->raise();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (content_) content_->setGeometry(rect());
        if (hairline_) hairline_->setGeometry(width() - 1, 0, 1, height());
    }

private:
    QWidget* content_ = nullptr;
    QWidget* hairline_ = nullptr;
};

QString EditorView::subtitle(double finishedSeconds, double sourceWidth, double sourceHeight, std::size_t shots) {
    const QString dot = QStringLiteral(" · ");
    return QString::fromStdString(timecode(finishedSeconds)) + dot + QString::number(wholePixels(sourceWidth)) +
           QStringLiteral("×") + QString::number(wholePixels(sourceHeight)) + dot + QString::number(shots) +
           (shots == 1 ? QStringLiteral(" shot") : QStringLiteral(" shots"));
}

EditorView::EditorView(EditorModel& model, Toaster& toaster, SettingsStore& settings, RenderRuns& runs,
                       Library* library, QWidget* parent)
    : QWidget(parent), model_(model), toaster_(toaster), settings_(settings), runs_(runs), reelLibrary_(library) {
    setObjectName(QStringLiteral("editorView"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Ink::canvas());
    setPalette(palette);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(buildBar());
    auto* rule = new Plate(Ink::hairline(), this);
    rule->setAttribute(Qt::WA_OpaquePaintEvent, false);
    rule->setFixedHeight(1);
    outer->addWidget(rule);

    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    sideSlot_ = new Slot(Slot::Edge::trailingHairline, this);
    sideSlot_->setObjectName(QStringLiteral("sidePanelSlot"));
    sideSlot_->setFixedWidth(sidePanelWidth);
    body->addWidget(sideSlot_);

    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    stage_ = new Stage(model_, toaster, this);
    column->addWidget(stage_, 1);
    transport_ = new TransportBar(model_, this);
    column->addWidget(transport_);
    storyboardSlot_ = new Slot(Slot::Edge::none, this);
    storyboardSlot_->setObjectName(QStringLiteral("storyboardSlot"));
    storyboardSlot_->setFixedHeight(storyboardHeight);
    column->addWidget(storyboardSlot_);
    body->addLayout(column, 1);
    outer->addLayout(body, 1);

    keys_ = new EditorKeys(model_,
                           {[this](PanelSection section) { emit sectionAsked(section); },
                            [this] { goToLibrary(); }, [this] { openRenderSheet(); }},
                           this);

    connect(&model_.saver(), &ReelSaver::projectChanged, this, &EditorView::followProject);
    connect(&model_, &EditorModel::showExportChanged, this, &EditorView::followShowExport);
    connect(&model_, &EditorModel::shotsChanged, this, &EditorView::followFigures);
    connect(&model_.preview(), &PreviewSession::compositionChanged, this, &EditorView::followFigures);
    followProject();
}

EditorView::~EditorView() = default;

QWidget* EditorView::buildBar() {
    auto* bar = new Plate(Ink::canvas(), this);
    bar->setObjectName(QStringLiteral("editorBar"));
    bar->setFixedHeight(barHeight);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(10, 0, 16, 0);
    row->setSpacing(12);

    library_ = new HoverButton(QStringLiteral("Library"), QStringLiteral("chevron.left"), HoverButtonStyle{6.0, 6.0}, bar);
    library_->setObjectName(QStringLiteral("libraryButton"));
    library_->setToolTip(QStringLiteral("Back to the library (") + platformKeys(u"⌘[") + ')');
    connect(library_, &HoverButton::clicked, this, &EditorView::goToLibrary);
    row->addWidget(library_, 0, Qt::AlignVCenter);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addStretch(1);
    title_ = plainLabel(QString(), Typo::headline(), Ink::text(), bar);
    title_->setObjectName(QStringLiteral("title"));
    titles->addWidget(title_);
    subtitle_ = plainLabel(QString(), Fonts::font(FontDesign::mono, 11, QFont::Medium), Ink::text3(), bar);
    subtitle_->setObjectName(QStringLiteral("subtitle"));
    titles->addWidget(subtitle_);
    titles->addStretch(1);
    row->addLayout(titles, 1);

    // Stays while the edits are not on disk.
    row->addWidget(new SaveProblemBadge(model_, bar), 0, Qt::AlignVCenter);

    render_ = new DarkButton(QStringLiteral("Render"),
                             DarkButtonStyle{DarkButtonStyle::Kind::primary, DarkButtonStyle::Size::small}, bar);
    render_->setSymbol(QStringLiteral("film.stack"));
    render_->setObjectName(QStringLiteral("renderButton"));
    render_->setToolTip(QStringLiteral("Render an MP4 or GIF (") + platformKeys(u"⌘E") + ')');
    pivora::demoAnchor(render_, QStringLiteral("export"));
    connect(render_, &DarkButton::clicked, this, &EditorView::openRenderSheet);
    row->addWidget(render_, 0, Qt::AlignVCenter);
    return bar;
}

void EditorView::setSidePanel(QWidget* panel) { sideSlot_->setContent(panel); }
void EditorView::setStoryboard(QWidget* storyboard) { storyboardSlot_->setContent(storyboard); }
QWidget* EditorView::sidePanel() const { return sideSlot_->content(); }
QWidget* EditorView::storyboard() const { return storyboardSlot_->content(); }

QString EditorView::title() const { return title_->text(); }
QString EditorView::subtitleText() const { return subtitle_->text(); }

void EditorView::followProject() {
    const QString name = QString::fromStdString(model_.project().info().name);
    title_->setText(name);
    setWindowTitle(name);
    followFigures();
}

void EditorView::followFigures() {
    const ProjectInfo& info = model_.project().info();
    subtitle_->setText(subtitle(model_.map().compDuration(), info.width, info.height, model_.shots().size()));
}

void EditorView::openRenderSheet() { model_.setShowExport(true); }

void EditorView::followShowExport() {
    if (!model_.showExport()) {
        // Closed from elsewhere (a script, a hook): the sheet goes as if dismissed.
        if (renderSheet_) renderSheet_->reject();
        return;
    }
    if (renderSheet_) return;  // one sheet at a time
    // The edit as it stands, saved or not: what the preview shows is what renders.
    RenderSource source{model_.project(), model_.settings(), model_.wallpaper(), model_.map()};
    // The reel remembers its movies, so that rendering it again replaces its own movie and
    // never another reel's of the same name.
    source.rendered = [model = QPointer<EditorModel>(&model_)](const RenderedMovie& movie) {
        return model && model->rememberMovie(movie);
    };
    RenderSheetServices services = RenderSheetServices::platform(reelLibrary_, settings_, toaster_);
    services.runs = &runs_;
    renderSheet_ = RenderSheet::present(std::move(source), std::move(services), this);
    if (!renderSheet_) {
        model_.setShowExport(false);
        return;
    }
    connect(renderSheet_, &Sheet::finished, this, [this] {
        renderSheet_ = nullptr;  // going: a sheet asked for from now on is a new one
        model_.setShowExport(false);
    });
}

void EditorView::goToLibrary() {
    // The reel is written before the library comes back, so its card shows the edit; a last
    // save that fails leaves the edits in the reel's recovery copy. Edits that neither could take
    // keep the model open: the shell then asks the user (Try Again or Discard Edits) before the
    // reel goes, as it does for a quit.
    (void)model_.closeIfKept();
    emit libraryAsked();
}

}  // namespace lumivid
