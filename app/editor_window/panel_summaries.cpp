#include "app/editor_window/panel_summaries.h"

#include "app/editor/editor_model.h"
#include "core/looks/look.h"
#include "core/model/choices.h"
#include "core/model/project.h"
#include "core/model/project_settings.h"
#include "core/model/recording_events.h"
#include "core/model/time_format.h"

namespace lumivid {

namespace {

// A finished video this close to the recording's length reads as untouched: the cuts of a
// few frames that snapping leaves behind are not worth a figure.
constexpr double kUnchangedSeconds = 0.05;

}  // namespace

QString lookSummary(const ProjectSettings& settings) {
    const std::optional<Look> look = Look::current(settings);
    return look ? QString::fromStdString(look->name) : QStringLiteral("Custom");
}

QString pointerSummary(const RecordingEvents& events, const ProjectSettings& settings) {
    if (events.cursor.empty()) return QStringLiteral("No data");
    if (settings.showCursor) return QString::asprintf("On \u00B7 %.1f\u00D7", settings.cursorSize);
    return QStringLiteral("Hidden");
}

QString cameraSummary(bool recorded, bool available, const ProjectSettings& settings) {
    if (!recorded) return QStringLiteral("None");
    if (!available) return QStringLiteral("Missing");
    if (!settings.showCamera) return QStringLiteral("Hidden");
    QString shape = QString::fromLatin1(valueText(settings.camShape));
    if (!shape.isEmpty()) shape[0] = shape[0].toUpper();
    return shape;
}

QString speedSummary(double recordedSeconds, double finishedSeconds) {
    const double saved = recordedSeconds - finishedSeconds;
    // Also a finished video longer than the recording (slowed down): nothing was taken away.
    if (!(saved > kUnchangedSeconds)) return QStringLiteral("As recorded");
    return QStringLiteral("\u2212") + QString::fromStdString(shortDuration(saved));
}

QString panelSummary(const EditorModel& model, PanelSection section) {
    switch (section) {
        case PanelSection::look: return lookSummary(model.settings());
        case PanelSection::pointer: return pointerSummary(model.events(), model.settings());
        case PanelSection::camera:
            return cameraSummary(model.project().info().hasCamera, model.cameraAvailable(), model.settings());
        case PanelSection::speed: return speedSummary(model.duration(), model.map().compDuration());
    }
    return {};
}

}  // namespace lumivid
