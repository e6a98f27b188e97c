/*
 * Builds a dark card holding a two-column grid: a key cap aligned to the trailing edge of column 0
 * and its description in column 1, one row per entry of rows(). The first entry's key signs are
 * replaced by the recorder key given to the constructor, or its row is left out when that key is
 * empty. The key column is widened to the widest cap, so all caps line up.
 */
#include "app/welcome/hero_keys.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "app/theme/dark_card.h"
#include "app/theme/ink.h"
#include "app/theme/key_cap.h"
#include "app/theme/radius.h"
#include "app/theme/typo.h"

namespace lumivid {

const std::array<std::pair<QString, QString>, 5>& HeroKeys::rows() {
    static const std::array<std::pair<QString, QString>, 5> rows{{
        {QStringLiteral("⌥⌘R"), QStringLiteral("Start or stop recording — from any app")},
        {QStringLiteral("Space"), QStringLiteral("Play and pause")},
        {QStringLiteral("Z  S"), QStringLiteral("Zoom the shot · speed it up")},
        {QStringLiteral("B  C"), QStringLiteral("Split at the playhead · cut the shot")},
        {QStringLiteral("⌘E"), QStringLiteral("Render an MP4 or GIF")},
    }};
    return rows;
}

HeroKeys::HeroKeys(const QString& recorderKey, QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setAlignment(Qt::AlignCenter);
    card_ = new DarkCard(DarkCard::Selection::plain, Radius::card, this);
    auto* grid = new QGridLayout(card_);
    grid->setContentsMargins(18, 18, 18, 18);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(9);
    int keyWidth = 74;
    int row = 0;
    bool first = true;
    for (const auto& [signs, description] : rows()) {
        // The first row is the recorder's key: the desktop's own, or no row at all.
        const bool recorder = std::exchange(first, false);
        // Skipped before row is counted up, so the grid keeps no empty row.
        if (recorder && recorderKey.isEmpty()) continue;
        auto* cap = new KeyCap(recorder ? recorderKey : signs, KeyCap::Palette::dark, card_);
        // The keys read "Ctrl+Alt+R" here, wider than the column the key signs were made for.
        keyWidth = std::max(keyWidth, cap->sizeHint().width());
        grid->addWidget(cap, row, 0, Qt::AlignTrailing | Qt::AlignVCenter);
        auto* text = new QLabel(description, card_);
        text->setFont(Typo::body());
        QPalette palette = text->palette();
        palette.setColor(QPalette::WindowText, Ink::text2());
        text->setPalette(palette);
        grid->addWidget(text, row, 1);
        ++row;
    }
    // At least 74 px, otherwise the widest cap's hint, so a long key name never squeezes the
    // column.
    grid->setColumnMinimumWidth(0, keyWidth);
    outer->addWidget(card_, 0, Qt::AlignCenter);
}

}  // namespace lumivid
