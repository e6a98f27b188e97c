#pragma once

#include "core/composition/composition_frame_source.h"
#include "core/composition/source_frame.h"

namespace lumivid {

// The decoded source moment behind the frame a paused player shows: the pictures it was drawn
// from, for drawing the same moment otherwise (the Look previews) without decoding it again.
// The pictures are the decoder's, shared and never written once decoded, so a copy may go to
// any thread and be read there while the player goes on.
struct ShownSource {
    CompositionPictures pictures;  // pictures.sourceSeconds: the source time shown

    double sourceSeconds() const { return pictures.sourceSeconds; }
    // The moment as whole pictures, as Still::frame() gives one: the recording at its own size,
    // and the camera where the composition shows it then. Converting a 1080p picture from the
    // decoder's planes takes a few milliseconds, so this is for the thread that draws it, not
    // the one that asked.
    SourceFrame frame() const;
};

}  // namespace lumivid
