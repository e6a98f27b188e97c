#include "app/render_sheet/folder_button.h"

#include <algorithm>

#include <QFile>
#include <QPainter>
#include <QThreadPool>

#include "app/library_model/library.h"
#include "app/log/app_log.h"
#include "app/polish/background.h"
#include "app/polish/toaster.h"
#include "app/render_model/path_text.h"
#include "app/settings/settings_store.h"
#include "app/theme/file_chooser_session.h"
#include "app/theme/ink.h"
#include "app/theme/radius.h"
#include "app/theme/symbols.h"
#include "app/theme/typo.h"
#include "core/common/thread_handover.h"

namespace lumivid {

namespace {

constexpr qreal kSidePadding = 8.0;
constexpr qreal kSpacing = 6.0;
constexpr int kHeight = 28;
const QString kChange = QStringLiteral("Change…");
const QString kSymbol = QStringLiteral("folder");
// The chooser's accept button says what a pick does here; the choosers' own say "Select" or "Choose".
const QString kUseFolder = QStringLiteral("Use Folder");

}  // namespace

FolderButton::FolderButton(SettingsStore& settings, Toaster& toaster, QWidget* parent)
    : QAbstractButton(parent), settings_(settings), toaster_(toaster) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Save to"));
}

void FolderButton::setFolder(const std::filesystem::path& folder) {
    std::filesystem::path named = folder;
    // "…/Exports/" names its folder as "…/Exports" does.
    if (!named.has_filename() && named.has_parent_path()) named = named.parent_path();
    name_ = pathText(named.filename());
    if (name_.isEmpty()) name_ = pathText(folder);
    setToolTip(ExportFolderCheck::shownFolder(folder));
    updateGeometry();
    update();
}

bool FolderButton::isChoosing() const { return checking_ || (chooser_ && chooser_->isOpen()); }

void FolderButton::chooseFolder(FileChooser* desktop, const ExportFolderCheck::FreeBytes& freeBytes) {
    if (isChoosing()) return;
    FileChooserRequest choice;
    choice.kind = FileChooserRequest::Kind::folder;
    choice.title = QStringLiteral("Choose the export folder");
    choice.startFolder = pathText(LibraryFolders::exportFolder(settings_));
    choice.acceptLabel = kUseFolder;
    chooser_ = chooseFile(
        choice, this, [this, freeBytes](const QString& folder) { take(folder, freeBytes); }, desktop);
    connect(chooser_, &FileChooserSession::closed, this, [this] {
        chooser_ = nullptr;
        update();
    });
    update();
}

void FolderButton::take(const QString& folder, const ExportFolderCheck::FreeBytes& freeBytes) {
    // The same test a render makes before its first frame, made now: a folder that cannot take
    // the file is better refused while the user is still choosing than after a render. It makes
    // the folder and writes a file there, which a sleeping or network disk can hold up for
    // seconds: off the interface's thread, with the button still choosing until it answers.
    checking_ = true;
    update();
    const std::filesystem::path path(QFile::encodeName(folder).toStdString());
    ExportFolderCheck::FreeBytes room = freeBytes ? freeBytes : ExportFolderCheck::diskFreeBytes;
    // Ahead of pictures on the shared pool: the user waits for the answer.
    constexpr int kUserWaits = 2;
    startOnPool(
        *QThreadPool::globalInstance(),
        [self = QPointer<QObject>(this), this, folder, path, room = std::move(room)] {
            Status usable = ExportFolderCheck::check(path, room);
            // `this` is read only once the main thread finds the button still there.
            applyOnUiThread(self, [this, folder, usable = std::move(usable)] { checked(folder, usable); });
        },
        kUserWaits);
}

void FolderButton::checked(const QString& folder, const Status& usable) {
    checking_ = false;
    update();
    if (!usable) {
        qCWarning(renderSheetLog).noquote()
            << "Export folder refused:" << QString::fromStdString(usable.error().describe());
        toaster_.show(QString::fromStdString(usable.error().message), QStringLiteral("exclamationmark.triangle.fill"),
                      Ink::warn());
        return;
    }
    // Written to the settings, which every reader of the export folder follows at once.
    settings_.setValue(SettingsStore::exportFolder, folder);
}

QSize FolderButton::sizeHint() const { return {220, kHeight}; }
QSize FolderButton::minimumSizeHint() const { return {80, kHeight}; }

void FolderButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Pressed while its chooser is up, which is where the user's click went.
    painter.setPen(QPen(isDown() || isChoosing() ? Ink::hairlineStrong() : Ink::hairline(), 1.0));
    painter.setBrush(underMouse() ? Ink::raisedHover() : Ink::raised());
    painter.drawRoundedRect(box, Radius::control, Radius::control);

    const QSizeF mark = Symbols::size(kSymbol, 11.0);
    const QRectF markBox(kSidePadding, (height() - mark.height()) / 2, mark.width(), mark.height());
    Symbols::draw(painter, markBox, kSymbol, Ink::accent(), 11.0);

    const QFontMetricsF small(Typo::small());
    const qreal changeWidth = small.horizontalAdvance(kChange);
    const QRectF changeBox(width() - kSidePadding - changeWidth, 0, changeWidth, height());
    painter.setFont(Typo::small());
    painter.setPen(Ink::text3());
    painter.drawText(changeBox, Qt::AlignVCenter | Qt::AlignLeft, kChange);

    // At least 4 points between the name and "Change…".
    const qreal nameLeft = markBox.right() + kSpacing;
    const qreal nameWidth = std::max(0.0, changeBox.left() - 4.0 - nameLeft);
    const QFontMetricsF body(Typo::body());
    painter.setFont(Typo::body());
    painter.setPen(Ink::text());
    painter.drawText(QRectF(nameLeft, 0, nameWidth, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     body.elidedText(name_, Qt::ElideMiddle, nameWidth));
}

}  // namespace lumivid
