/*
 * Arranges the images of a prompt in three-column grids under optional headings. groups() first
 * splits the list into runs of indices, using heading() to turn each group text into a title; the
 * constructor then builds one grid per run. Indices always refer to the full list, so the
 * numbering continues from one group to the next. An empty list leaves just the count line.
 */
#include "Pemblit/Views/PromptImages.h"

#include "Pemblit/Theme/Palette.h"
#include "Pemblit/Views/PromptImageTile.h"
#include "Pemblit/Views/ViewPaint.h"

#include <QGridLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace Pemblit {

std::vector<PromptImages::Group> PromptImages::groups(const std::vector<PromptImage>& images)
{
    std::vector<Group> out;
    if (images.empty())
        return out;
    // A single image without a group drops the headings for the whole list. This check also makes
    // the dereference of group in the loop below valid.
    const bool ungrouped = std::any_of(images.begin(), images.end(), [](const PromptImage& i) { return !i.group; });
    if (ungrouped) {
        Group all;
        for (size_t i = 0; i < images.size(); ++i)
            all.indices.push_back(i);
        out.push_back(std::move(all));
        return out;
    }
    for (size_t i = 0; i < images.size(); ++i) {
        std::string title = heading(*images[i].group);
        // Only neighbours are merged, which preserves the order: titles A, A, B, A give the groups
        // {0, 1}, {2} and {3}.
        if (!out.empty() && out.back().title == title)
            out.back().indices.push_back(i);
        else
            out.push_back(Group{std::move(title), {i}});
    }
    return out;
}

// Rewrites "Mark 2 · strike · old text…" as: Mark 2: strike-through "old text...". Text that does
// not start with a mark number followed by a separator comes back unchanged.
std::string PromptImages::heading(const std::string& group)
{
    const QString text = QString::fromStdString(group);
    const QString separator = QStringLiteral(" \u00B7 ");
    const QStringList parts = text.split(separator);
    static const QRegularExpression markPart(QStringLiteral("^Mark \\d+$"));
    if (parts.size() < 2 || !markPart.match(parts[0]).hasMatch())
        return group;
    static const std::vector<std::pair<QString, QString>> shapes = {{"strike", "strike-through"},
                                                                     {"cross-out", "cross-out"},
                                                                     {"underline", "underline"},
                                                                     {"loop", "loop"},
                                                                     {"arrow", "arrow"}};
    std::optional<QString> name;
    for (const auto& [word, shown] : shapes)
        if (parts[1] == word)
            name = shown;
    // A known shape is left out of the rest; an unknown one stays in it, so "Mark 3 · blob" gives:
    // Mark 3: mark "blob". Joining with the separator restores any that belonged to the text
    // itself.
    QString rest = parts.mid(name ? 2 : 1).join(separator);
    QString out = parts[0] + QStringLiteral(": ") + name.value_or(QStringLiteral("mark"));
    if (!rest.isEmpty()) {
        if (rest.endsWith(QChar(0x2026))) {
            static const QString trimmed = QStringLiteral(" .,;:!?-\u2026");
            // Strips the ellipsis with any spaces and punctuation before it, so that "word, …"
            // ends as "word...". The empty check comes first because back() needs at least one
            // character.
            while (!rest.isEmpty() && trimmed.contains(rest.back()))
                rest.chop(1);
            rest += QStringLiteral("...");
        }
        out += QStringLiteral(" \"") + rest + QStringLiteral("\"");
    }
    return out.toStdString();
}

PromptImages::PromptImages(std::vector<PromptImage> images, QWidget* parent) : QWidget(parent)
{
    auto column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    QLabel* count = ViewPaint::label(QStringLiteral("Images sent (%1)").arg(images.size()), ViewPaint::font(12), this,
                                     false, Palette::secondary());
    column->addWidget(count);
    for (const Group& group : groups(images)) {
        auto box = new QVBoxLayout;
        box->setSpacing(5);
        if (group.title) {
            const QString full = QString::fromStdString(*group.title);
            QLabel* title = ViewPaint::label(full, ViewPaint::font(11, QFont::DemiBold), this);
            title->setToolTip(ViewPaint::plainToolTip(full));
            title->setMinimumWidth(10);
            // Ignored keeps a long heading from widening the whole view; the tooltip holds the
            // full text.
            title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            box->addWidget(title);
        }
        auto grid = new QGridLayout;
        grid->setHorizontalSpacing(8);
        grid->setVerticalSpacing(8);
        for (int c = 0; c < 3; ++c) {
            // Equal stretch on all three columns keeps a lone image at about a third of the width.
            grid->setColumnStretch(c, 1);
            grid->setColumnMinimumWidth(c, 10);
        }
        int cell = 0;
        for (size_t index : group.indices) {
            // The number comes from the index in the full list, the place from the cell within the
            // group: indices 3 to 6 show as 4 to 7, with the last at row 1, column 0.
            auto tile = new PromptImageTile(images[index], int(index) + 1, this);
            connect(tile, &PromptImageTile::refused, this, &PromptImages::refused);
            grid->addWidget(tile, cell / 3, cell % 3, Qt::AlignTop);
            ++cell;
        }
        box->addLayout(grid);
        column->addLayout(box);
    }
}

} // namespace Pemblit
