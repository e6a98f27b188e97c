#pragma once

#include <QString>
#include <cstdint>

namespace lumivid {

// One entry of the recorder's source lists: a display or a window to record.
struct CaptureSource {
    struct Kind {
        enum class Type { display, window };
        Type type = Type::display;
        std::uint32_t id = 0;  // the platform's display or window identifier

        bool operator==(const Kind&) const = default;
        bool isDisplay() const { return type == Type::display; }
        static Kind display(std::uint32_t id) { return {Type::display, id}; }
        static Kind window(std::uint32_t id) { return {Type::window, id}; }
    };

    Kind kind;
    QString title;     // the display's name or the window's application
    QString subtitle;  // the display's size in points or the window's title

    bool operator==(const CaptureSource&) const = default;
};

}  // namespace lumivid
