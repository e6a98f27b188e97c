#include "app/shell/plain_reel_page.h"

#include <QLabel>
#include <QVBoxLayout>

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
    return [&navigation](const Project& project) { return std::make_unique<PlainReelSession>(navigation, project); };
}

QWidget* PlainReelSession::makeView(QWidget* parent) { return makePlainReelPage(navigation_, project_, parent); }

QWidget* makePlainReelPage(Navigation& navigation, const Project& project, QWidget* parent) {
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("reelPage"));
    auto* layout = new QVBoxLayout(page);
    layout->addStretch(1);
    layout->addWidget(new TrackedLabel(QObject::tr("Reel"), Ink::accent(), page), 0, Qt::AlignHCenter);
    layout->addSpacing(8);
    layout->addWidget(centredLabel(QString::fromStdString(project.info().name),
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
                     [navigation = &navigation] { navigation->setOpenProject(std::nullopt); });
    layout->addWidget(back, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return page;
}

}  // namespace lumivid
