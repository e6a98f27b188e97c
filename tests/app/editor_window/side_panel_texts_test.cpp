#include <QAbstractButton>
#include <QDir>
#include <QFontMetricsF>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/editor_window/camera_panel.h"
#include "app/editor_window/fine_tune_menu.h"
#include "app/editor_window/look_panel.h"
#include "app/editor_window/look_tile.h"
#include "app/editor_window/model_text.h"
#include "app/editor_window/notice_row.h"
#include "app/editor_window/panel_group.h"
#include "app/editor_window/pointer_panel.h"
#include "app/editor_window/side_panel.h"
#include "app/editor_window/speed_panel.h"
#include "app/settings/settings_store.h"
#include "app/theme/chip_row.h"
#include "app/theme/dark_button.h"
#include "app/theme/fading_text.h"
#include "app/theme/mono_value.h"
#include "app/theme/numeric_text.h"
#include "app/theme/switch_row.h"
#include "app/theme/tracked_label.h"
#include "app/theme/value_slider.h"
#include "core/shots/storyboard.h"
#include "section_content_fixture.h"

namespace lumivid {
namespace {

using test::ReelContents;
using test::SectionFixture;

// One text as a widget shows it: the width (or height) it needs against the room the widget
// gives it; a text drawn shortened with an ellipsis needs 1 where it has 0.
struct ShownText {
    QString what;
    qreal needed = 0;
    qreal room = 0;
};

QString nameOf(const QWidget* widget, const QString& text) {
    return QString::fromLatin1(widget->metaObject()->className()) + QStringLiteral(" \"") + text + QStringLiteral("\"");
}

// A wrapping text fits when its longest word fits a line and every line it needs shows.
void wrapped(std::vector<ShownText>& out, const QWidget* widget, const QString& text, const QFont& font, qreal lineRoom,
             qreal heightNeeded) {
    const QFontMetricsF metrics(font);
    for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        out.push_back({nameOf(widget, word), metrics.horizontalAdvance(word), lineRoom});
    }
    out.push_back({nameOf(widget, text) + QStringLiteral(" (its lines)"), heightNeeded, qreal(widget->height())});
}

// The texts a widget of the side panel draws. Widgets whose size hint is the room their text
// asks for (the text, its padding and the parts beside it) are held to it; the others are
// measured here.
std::vector<ShownText> textsOf(const QWidget* widget) {
    std::vector<ShownText> out;
    const auto byHint = [&](const QString& text) {
        if (text.isEmpty()) return;
        out.push_back({nameOf(widget, text), qreal(widget->sizeHint().width()), qreal(widget->width())});
    };
    if (const auto* group = qobject_cast<const PanelGroup*>(widget)) {
        // The header's number, title, summary and chevron on one row.
        const QAbstractButton* header = group->header();
        out.push_back({nameOf(group, panelSectionName(group->section()) + QStringLiteral(" ") + group->summary()),
                       qreal(header->sizeHint().width()), qreal(header->width())});
    } else if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        if (label->text().isEmpty()) return out;
        const QRect room = label->contentsRect().adjusted(label->margin(), 0, -label->margin(), 0);
        if (label->wordWrap()) {
            wrapped(out, label, label->text(), label->font(), room.width(), label->heightForWidth(label->width()));
        } else {
            out.push_back({nameOf(label, label->text()), QFontMetricsF(label->font()).horizontalAdvance(label->text()),
                           qreal(room.width())});
        }
    } else if (const auto* notice = qobject_cast<const NoticeRow*>(widget)) {
        const QRectF lines = notice->textRect(notice->width());
        wrapped(out, notice, notice->text(), NoticeRow::textFont(), lines.width(),
                notice->heightForWidth(notice->width()));
    } else if (const auto* tile = qobject_cast<const LookTile*>(widget)) {
        // Drawn shortened with an ellipsis when it does not fit: shown whole, or not at all.
        const auto whole = [&](const QString& shown, const std::string& text) {
            out.push_back({nameOf(tile, shown), shown == modelText(text) ? 0.0 : 1.0, 0.0});
        };
        whole(tile->shownName(), tile->look().name);
        whole(tile->shownBlurb(), tile->look().blurb);
    } else if (const auto* menu = qobject_cast<const FineTuneMenu*>(widget)) {
        byHint(menu->title());
    } else if (const auto* row = qobject_cast<const SwitchRow*>(widget)) {
        byHint(row->text());
    } else if (const auto* chips = qobject_cast<const ChipRow*>(widget)) {
        QStringList labels;
        for (int i = 0; i < chips->count(); ++i) labels << chips->label(i);
        byHint(labels.join(QLatin1Char('|')));
    } else if (const auto* slider = qobject_cast<const ValueSlider*>(widget)) {
        byHint(slider->label() + QLatin1Char(' ') + slider->shownValue());
    } else if (const auto* tracked = qobject_cast<const TrackedLabel*>(widget)) {
        byHint(tracked->shownText());
    } else if (const auto* value = qobject_cast<const MonoValue*>(widget)) {
        byHint(value->text());
    } else if (const auto* figure = qobject_cast<const NumericText*>(widget)) {
        byHint(figure->text());
    } else if (const auto* fading = qobject_cast<const FadingText*>(widget)) {
        byHint(fading->text());
    } else if (const auto* shotRow = dynamic_cast<const SpeedPanel::ShotRow*>(widget)) {
        byHint(shotRow->rangeText() + QLatin1Char(' ') + shotRow->rateShown());
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        byHint(button->text());
    }
    return out;
}

// How much of `widget` shows across: its width less what its ancestors up to `panel` cut off
// at either side.
qreal shownWidth(const QWidget* widget, const QWidget* panel) {
    QRect shown(widget->mapTo(panel, QPoint(0, 0)), widget->size());
    for (const QWidget* up = widget->parentWidget(); up && up != panel; up = up->parentWidget()) {
        const QRect area(up->mapTo(panel, QPoint(0, 0)), up->size());
        shown.setLeft(std::max(shown.left(), area.left()));
        shown.setRight(std::min(shown.right(), area.right()));
    }
    return std::max(0, shown.width());
}

// Every text of the side panel that shows now, each checked against its room.
void expectEveryTextFits(const SidePanel& panel, const char* state) {
    const QWidget* viewport = panel.scrollArea()->viewport();
    bool reachedTheTrim = false;
    for (const QWidget* widget : panel.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&panel)) continue;
        const std::vector<ShownText> texts = textsOf(widget);
        for (const ShownText& text : texts) {
            EXPECT_LE(text.needed, text.room + 0.01) << state << ": " << text.what.toStdString();
        }
        if (!texts.empty()) {
            EXPECT_EQ(shownWidth(widget, viewport), widget->width())
                << state << ": " << texts.front().what.toStdString() << " is cut at the side";
        }
        reachedTheTrim = reachedTheTrim || (widget == panel.speedPanel()->outButton() && !texts.empty());
    }
    EXPECT_TRUE(reachedTheTrim) << state << ": the walk missed the Speed section's buttons";
}

struct PanelState {
    const char* name;
    ProjectSettings settings;
    ReelContents contents;
    // Done on the open panel before its texts are read: a selection, a trim.
    std::function<void(EditorModel&)> act;
};

const std::vector<RecordingEvents::Row> kPointerRows = {{1.0, 0.5, 0.5}, {2.0, 0.6, 0.4}};
const std::vector<RecordingEvents::Row> kClickRows = {{1.5, 0.5, 0.5}};

ProjectSettings everyKindOfShot(BackgroundKind backdrop = BackgroundKind::gradient) {
    return test::settingsWith([&](ProjectSettings& s) {
        s.zooms = {ZoomSegment{Uuid::random(), 5, 10, 2.5}};
        s.cuts = {CutSegment{Uuid::random(), 15, 18}};
        s.speeds = {SpeedSegment{Uuid::random(), 20, 25, 1.5}};
        s.splits = {18};
        s.background = backdrop;
    });
}

std::function<void(EditorModel&)> selectAt(double at) {
    return [at](EditorModel& model) { model.select(Storyboard::shot(at, model.shots()), false); };
}

const ReelContents kFullReel{true, true, kPointerRows, kClickRows, true};

std::vector<PanelState> states() {
    return {
        {"no-shot", everyKindOfShot(), kFullReel, {}},
        {"wide-shot", everyKindOfShot(), kFullReel, selectAt(2)},
        {"zoom-shot", everyKindOfShot(), kFullReel, selectAt(7)},
        {"cut-shot", everyKindOfShot(), kFullReel, selectAt(16)},
        {"fast-shot", everyKindOfShot(), kFullReel, selectAt(22)},
        {"trimmed", everyKindOfShot(BackgroundKind::solid), kFullReel,
         [](EditorModel& model) {
             model.seek(1.25);
             model.trimStartHere();
             model.seek(28.5);
             model.trimEndHere();
         }},
        {"end-trimmed-desktop", everyKindOfShot(BackgroundKind::wallpaper), kFullReel,
         [](EditorModel& model) {
             model.seek(29);
             model.trimEndHere();
         }},
        {"no-pointer-no-camera", everyKindOfShot(), ReelContents{}, selectAt(7)},
        {"camera-missing", everyKindOfShot(), ReelContents{true, false, kPointerRows, kClickRows, false}, {}},
        {"pointer-hidden-camera-off",
         test::settingsWith([](ProjectSettings& s) {
             s.showCursor = false;
             s.showCamera = false;
             s.camShape = CamShape::rounded;
         }),
         kFullReel,
         {}},
        // Times past an hour, and a shot far into it listed with its range.
        {"long-reel", test::settingsWith([](ProjectSettings& s) {
             s.speeds = {SpeedSegment{Uuid::random(), 3725.5, 4005.25, 8.0}};
             s.cuts = {CutSegment{Uuid::random(), 4100, 4200.5}};
         }),
         ReelContents{true, true, kPointerRows, kClickRows, true, 7265.5},
         [](EditorModel& model) {
             model.select(Storyboard::shot(3800, model.shots()), false);
             model.seek(4300);
             model.trimEndHere();
         }},
    };
}

// The side panel as the editor builds it, every section open and the fine-tune box shown, in
// each state a user meets; every label, button and figure shows its whole text.
TEST(SidePanelTexts, EveryTextFitsThePanelInEveryState) {
    for (const PanelState& state : states()) {
        SCOPED_TRACE(state.name);
        SectionFixture fixture(state.settings, state.contents, {SidePanel::preferredWidth, 760});
        EditorModel* model = fixture.model.get();
        SettingsStore& store = *fixture.harness.store;
        for (PanelSection section : kPanelSections) {
            store.setValue(BoolSetting{panelSectionKey(section).toUtf8().constData(), false}, true);
        }
        store.setValue(SettingsStore::panelFinetune, true);
        SidePanel panel(*model, store, fixture.stage.window());
        panel.setSectionContent(PanelSection::look, new LookPanel(*model, store));
        panel.setSectionContent(PanelSection::pointer, new PointerPanel(*model));
        panel.setSectionContent(PanelSection::camera, new CameraPanel(*model));
        panel.setGeometry(fixture.stage.window()->rect());
        fixture.stage.show();
        if (state.act) state.act(*model);
        fixture.harness.settle();
        for (int i = 0; i < 120; ++i) fixture.stage.advance(16);

        expectEveryTextFits(panel, state.name);
        QWidget* column = panel.scrollArea()->widget();
        QDir().mkpath(QStringLiteral(LUMIVID_SHOTS_DIR));
        EXPECT_TRUE(column->grab().save(
            QStringLiteral(LUMIVID_SHOTS_DIR "/side-panel-texts-%1.png").arg(QString::fromLatin1(state.name))));
        panel.hide();
    }
}

}  // namespace
}  // namespace lumivid
