/*
 * Stacks DaySection widgets one under another by hand. Each Entry pairs a section with its home y
 * and an Animator holding an offset from that home; place() moves the section to home plus offset
 * on every animator frame. setSections() keeps the entries, and their animators, of sections still
 * listed and makes new ones for the rest. arrange() then computes homes from the top down and,
 * with motion, starts glides from where shown sections stand. Resizes and layout requests
 * re-arrange at once without motion.
 */
#include "app/library/section_stack.h"

#include <algorithm>

#include <QEvent>

#include "app/library/day_section.h"
#include "app/polish/animator.h"

namespace lumivid {

SectionStack::SectionStack(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

SectionStack::~SectionStack() = default;

void SectionStack::setSections(std::vector<DaySection*> sections, const std::optional<Animation>& motion) {
    std::vector<std::unique_ptr<Entry>> next;
    for (DaySection* section : sections) {
        // Matched by pointer; a kept entry is moved out, leaving a null pointer in entries_, hence
        // the e && test.
        auto kept = std::find_if(entries_.begin(), entries_.end(),
                                 [&](const auto& e) { return e && e->section == section; });
        if (kept != entries_.end()) {
            next.push_back(std::move(*kept));
            continue;
        }
        auto entry = std::make_unique<Entry>();
        entry->section = section;
        entry->glide = std::make_unique<Animator>(0.0);
        Entry* raw = entry.get();
        // The raw pointer stays valid as long as the entry, which owns the animator calling it.
        entry->glide->setOnFrame([this, raw] { place(*raw); });
        next.push_back(std::move(entry));
    }
    entries_ = std::move(next);
    arrange(motion);
}

std::vector<DaySection*> SectionStack::sections() const {
    std::vector<DaySection*> out;
    for (const auto& entry : entries_) {
        // The guarded pointer is null once a section is deleted; such entries are skipped here, in
        // the height and when arranging.
        if (entry->section) {
            out.push_back(entry->section);
        }
    }
    return out;
}

int SectionStack::heightForWidth(int width) const {
    int height = 0;
    int shown = 0;
    for (const auto& entry : entries_) {
        if (entry->section) {
            height += entry->section->heightForWidth(width);
            ++shown;
        }
    }
    // Spacing counts only between sections still alive: three sections give two gaps of 28.
    return height + spacing * std::max(0, shown - 1);
}

QSize SectionStack::sizeHint() const { return {width(), heightForWidth(width())}; }

void SectionStack::arrange(const std::optional<Animation>& motion) {
    int y = 0;
    for (const auto& entry : entries_) {
        DaySection* section = entry->section;
        if (!section) {
            continue;
        }
        // A section that was on screen glides from where it is drawn now; a new one starts
        // in its place.
        const bool glides = motion && section->isVisible() && section->height() > 0 && section->y() != y;
        const int from = section->y();
        entry->home = y;
        section->resize(width(), section->heightForWidth(width()));
        if (glides) {
            // Example: a section drawn at y 400 with its new home at 120 starts at offset 280 and
            // animates to 0, sliding up from where it stood.
            entry->glide->jumpTo(from - y);
            entry->glide->animateTo(0.0, *motion);
        }
        place(*entry);
        // Uses the height just set by resize(), so the next section's home follows this one's new
        // height.
        y += section->height() + spacing;
    }
}

void SectionStack::place(Entry& entry) {
    if (!entry.section) {
        return;
    }
    const QPoint at(0, entry.home + qRound(entry.glide->value()));
    // Moves, and tells the moved callback, only on an actual change of position.
    if (entry.section->pos() != at) {
        entry.section->move(at);
        if (moved_) {
            moved_();
        }
    }
}

int SectionStack::extent() const {
    int bottom = 0;
    for (const auto& entry : entries_) {
        if (entry->section) {
            // geometry().bottom() is inclusive, so +1 gives the first row below; it includes any
            // glide offset.
            bottom = std::max(bottom, entry->section->geometry().bottom() + 1);
        }
    }
    return bottom;
}

void SectionStack::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange(std::nullopt);
}

bool SectionStack::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) {
        // A section's grid changed its height: the ones below move at once.
        arrange(std::nullopt);
        updateGeometry();
    }
    return QWidget::event(event);
}

}  // namespace lumivid
