#pragma once

#include <QString>
#include <optional>

namespace lumivid {

// Where the recorder is. Two countdown phases are equal when their digits are.
struct RecordingPhase {
    enum class Kind { idle, choosing, countdown, recording, finishing };

    Kind kind = Kind::idle;
    int digit = 0;  // 3, 2 or 1 while counting down, else 0

    static RecordingPhase idle() { return {Kind::idle, 0}; }
    static RecordingPhase choosing() { return {Kind::choosing, 0}; }
    static RecordingPhase countdown(int digit) { return {Kind::countdown, digit}; }
    static RecordingPhase recording() { return {Kind::recording, 0}; }
    static RecordingPhase finishing() { return {Kind::finishing, 0}; }

    bool is(Kind k) const { return kind == k; }
    bool operator==(const RecordingPhase&) const = default;
};

// What kind of source the user records; the text is the bar's chip label and the identity.
enum class RecordingMode { display, window, area };

QString modeText(RecordingMode mode);
std::optional<RecordingMode> modeFromText(const QString& text);

}  // namespace lumivid
