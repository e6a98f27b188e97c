/*
 * Serves as an editor session that edits nothing. The factory builds one session per opened
 * project, and makeView builds a page with the reel's name and two buttons. Library clears the
 * navigation's open project, and Render reloads the reel from disk before it presents the Render
 * sheet. The session and its page work as a pair: the page's Render button calls back into the
 * session.
 */
#include "app/shell/plain_reel_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/render_sheet/render_sheet.h"
#include "app/shell/navigation.h"
#include "app/theme/dark_button.h"
#include "app/theme/fonts.h"
#include "app/theme/ink.h"
#include "app/theme/tracked_label.h"
#include "app/theme/typo.h"

namespace lumivid {

namespace {

QLabel* centredLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

}  // namespace

PlainReelSession::PlainReelSession(Navigation& navigation, Project project)
    : navigation_(navigation), project_(std::move(project)) {}

EditorFactory PlainReelSession::factory(Navigation& navigation) {
    // The lambda holds the Navigation by reference, so every session it makes refers to that one
    // object, which must outlive them; each session gets its own copy of the project, since the
    // constructor takes it by value.
    return [&navigation](const Project& project) { return std::make_unique<PlainReelSession>(navigation, project); };
}

QWidget* PlainReelSession::makeView(QWidget* parent) {
    // The page belongs to `parent`; the session keeps no pointer to it, and both connections use
    // the page as their context, so they end when the page is destroyed.
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("reelPage"));
    auto* layout = new QVBoxLayout(page);
    layout->addStretch(1);
    layout->addWidget(new TrackedLabel(QObject::tr("Reel"), Ink::accent(), page), 0, Qt::AlignHCenter);
    layout->addSpacing(8);
    // The name as it was when the page was made; a later reload in openRenderSheet does not change
    // this label.
    layout->addWidget(centredLabel(QString::fromStdString(project_.info().name),
                                   Fonts::font(FontDesign::text, 24, QFont::DemiBold), Ink::text(), page));
    layout->addSpacing(6);
    layout->addWidget(
        centredLabel(QObject::tr("The editor is not part of this build yet."), Typo::body(), Ink::text2(), page));
    layout->addSpacing(18);
    auto* back = new DarkButton(QObject::tr("Library"),
                                {DarkButtonStyle::Kind::secondary, DarkButtonStyle::Size::regular}, page);
    back->setSymbol(QStringLiteral("chevron.left"));
    back->setObjectName(QStringLiteral("libraryButton"));
    QObject::connect(back, &DarkButton::clicked, page,
                     [navigation = &navigation_] { navigation->setOpenProject(std::nullopt); });
    auto* render = new DarkButton(QObject::tr("Render…"),
                                  {DarkButtonStyle::Kind::primary, DarkButtonStyle::Size::regular}, page);
    render->setSymbol(QStringLiteral("film.stack"));
    render->setObjectName(QStringLiteral("renderButton"));
    // Captures `this`: the session must live as long as the page, since each click calls back into
    // it.
    QObject::connect(render, &DarkButton::clicked, page, [this, page] { openRenderSheet(page); });
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    buttons->addWidget(back);
    buttons->addWidget(render);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addStretch(1);
    return page;
}

}  // namespace lumivid

namespace lumivid {

void PlainReelSession::openRenderSheet(QWidget* page) {
    // The reel as saved now: its settings may have changed on disk since the page was made.
    auto fresh = Project::load(project_.folder());
    // If the reel cannot be loaded, the copy held since the page was made is rendered instead.
    if (fresh) project_ = *fresh;
    RenderSheet::present(RenderSource::saved(project_), RenderSheetServices::platform(), page);
}

}  // namespace lumivid
