#pragma once

#include <QImage>

namespace lumivid {

// A preview of the render in progress.
struct ExportFrame {
    QImage image;   // one output frame, at most 640 pixels on its longer side
    int index = 0;  // output frames handled so far, this one included (the first is 1)
    int total = 0;  // output frames the file will hold
};

}  // namespace lumivid
