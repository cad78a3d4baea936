// The kit sheet, the pet icon images and the edit-detail scenes of the preview run.

#include "Pemblit/Previews/PreviewRenderer.h"
#include "Pemblit/Previews/PreviewShare.h"

#include "Pemblit/Core/AppModel.h"
#include "Pemblit/Previews/KitSheet.h"
#include "Pemblit/Previews/PngEncoder.h"
#include "Pemblit/Previews/PreviewSteps.h"
#include "Pemblit/Theme/Theme.h"
#include "Pemblit/Views/ImageOpener.h"
#include "Pemblit/Views/TaskDetail.h"
#include "Pemblit/Workspace/MenuBarIcon.h"
#include "Pemblit/Workspace/PetIcon.h"
#include "Pemblit/Workspace/WorkspaceView.h"

#include <QDir>
#include <QPainter>
#include <QSaveFile>

#include <cmath>
#include <memory>

namespace Pemblit::PreviewRenderer {

namespace {

// The one task all the edit-detail scenes show. The details set on the model, the selection, the
// TaskDetail laid over the window and the diff swapped in renderAppliedEdit() must agree on this
// id.
const std::string editID = "demo3";

// Encodes the image as PNG into the folder; a failure is reported and fails the run. An image
// dealt to another worker is left to it.
bool writePNG(const QImage& image, const QString& name, const QString& folder)
{
    // Asked before encoding, so a worker spends no time compressing an image it won't write.
    // Skipping counts as success, since nothing has failed.
    if (!PreviewShare::current().takeNext())
        return true;
    const QString path = QDir(folder).filePath(name);
    const QByteArray png = encodePng(image);
    if (png.isEmpty()) {
        fail(QStringLiteral("could not encode %1").arg(path));
        return false;
    }
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and puts it in place only on commit(), so a failed or
    // short write leaves no partial PNG under the final name.
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.commit()) {
        fail(QStringLiteral("could not write %1: %2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

// The workspace window with the details of the demo edit laid over it.
std::unique_ptr<QWidget> detailImage(AppModel& model, bool promptExpanded, bool changesExpanded)
{
    auto workspace = std::make_unique<WorkspaceView>(model);
    // Under a sheet the window's content is inert, as under the sheets the window opens itself.
    if (QWidget* content = workspace->workspace()) {
        content->setEnabled(false);
        content->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // The window is the parent of the detail and deletes it, so the returned pointer owns both.
    auto* detail = new TaskDetail(model, editID, [] {}, promptExpanded, changesExpanded, workspace.get());
    detail->setGeometry(workspace->rect());
    detail->show();
    detail->raise();
    return workspace;
}

// Each call builds a new window and hands it over to save(), so the model must already hold the
// details and diff that the image should show.
bool saveDetail(AppModel& model, bool promptExpanded, bool changesExpanded, QSizeF size, const char* name,
                const QString& folder)
{
    return save(detailImage(model, promptExpanded, changesExpanded), size, QString::fromLatin1(name), folder);
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

std::string path(const QString& folder, const std::string& file)
{
    // Joins the names without looking at the disk, so the file need not exist.
    return QDir(folder).filePath(QString::fromStdString(file)).toStdString();
}

// Variants of the same sample captures. The lists without or before roles repeat the image paths
// of their counterparts with the role left empty, and the marks there also carry an older style of
// heading; the ungrouped images have neither group nor role.
struct PromptImageLayouts {
    std::vector<PromptImage> screenshots, screenshotsWithoutRoles, marks, marksBeforeRoles, ungrouped;
};

PromptImageLayouts promptImageLayouts(const QString& folder)
{
    PromptImageLayouts out;
    struct Screenshot {
        const char* role;
        const char* label;
        const char* file;
    };
    static const Screenshot screenshots[] = {{"start", "Start", "screen.jpg"}, {"end", "End", "screen-end.jpg"}};
    for (size_t i = 0; i < std::size(screenshots); ++i) {
        PromptImage image;
        // The reference counts from zero, so the first label reads "Start of request screenshot
        // (reference 0)."
        image.label = std::string(screenshots[i].label) + " of request screenshot (reference " + std::to_string(i) + ").";
        image.imagePath = path(folder, screenshots[i].file);
        image.group = "Screenshots";
        image.role = screenshots[i].role;
        out.screenshots.push_back(image);
        // The list above holds its own copy, so clearing the role here changes only the second
        // variant.
        image.role.reset();
        out.screenshotsWithoutRoles.push_back(image);
    }

    struct Mark {
        int number;
        std::string heading;
        std::string headingBeforeRoles;
    };
    // The number picks the image files, while the place in this list gives the number shown. The
    // second entry is shown as mark 2 but uses the files of mark 5, so the heading must follow the
    // place and not the number.
    const Mark marks[] = {
        {1, "Mark 1: loop " + quoted("Find your flow ↗"), "Mark 1 · loop · Good things take a little room.…"},
        {5, "Mark 2: arrow " + quoted("for") + " → " + quoted("your"), "Mark 2 · arrow · your for"},
        {4, "Mark 3: cross-out " + quoted("Small steps add up."), "Mark 3 · cross-out · at a time. clarity in the noise.…"},
    };
    struct Kind {
        const char* role;
        const char* description;
        const char* suffix;
    };
    static const Kind kinds[] = {
        {"fullScreen", "full screen", "-frame.jpg"},
        {"closeUp", "close-up", ".jpg"},
        {"withoutInk", "close-up without ink", "-plain.jpg"},
    };
    for (size_t k = 1; k <= std::size(marks); ++k) {
        const Mark& mark = marks[k - 1];
        for (const Kind& kind : kinds) {
            PromptImage image;
            // The two screenshots take references 0 and 1, so mark k is reference k + 1. For k = 2
            // and the close-up this gives "Mark 2 (reference 3): close-up." with the file
            // mark-5.jpg.
            image.label = "Mark " + std::to_string(k) + " (reference " + std::to_string(k + 1) + "): " + kind.description + ".";
            image.imagePath = path(folder, "mark-" + std::to_string(mark.number) + kind.suffix);
            image.group = mark.heading;
            image.role = kind.role;
            out.marks.push_back(image);
            image.group = mark.headingBeforeRoles;
            image.role.reset();
            out.marksBeforeRoles.push_back(image);
        }
    }

    struct Ungrouped {
        const char* label;
        const char* file;
    };
    // Here a single screenshot comes first, as reference 0, so mark 1 is reference 1 and not 2 as
    // in the grouped lists.
    static const Ungrouped ungrouped[] = {
        {"Screenshot (reference 0).", "screen.jpg"},
        {"Screenshot for mark 1 (reference 1), with the marks drawn so far.", "mark-1-frame.jpg"},
        {"Close-up of mark 1 (reference 1).", "missing.jpg"},
    };
    for (const Ungrouped& u : ungrouped) {
        PromptImage image;
        image.label = u.label;
        image.imagePath = path(folder, u.file);
        out.ungrouped.push_back(image);
    }
    return out;
}

// Takes the first list by value, so the caller's list stays as it was and can be used for another
// layout. Two screenshots and nine mark images give eleven, screenshots first.
std::vector<PromptImage> joined(std::vector<PromptImage> a, const std::vector<PromptImage>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A pet's icon drawn scaled into `target`, the way the application draws its tile.
void drawPetIcon(QPainter& painter, const Theme& theme, const QRectF& target)
{
    // The widget is never shown, so it is polished by hand before it is rendered. The painter's
    // scale fits its square canvas to the target, and save and restore keep one icon's transform
    // from carrying over to the next. DrawChildren alone leaves out the window background, so what
    // lies under the icon stays visible.
    PetIcon icon(theme);
    icon.setAttribute(Qt::WA_DontShowOnScreen);
    icon.ensurePolished();
    painter.save();
    painter.translate(target.topLeft());
    painter.scale(target.width() / PetIcon::canvas, target.height() / PetIcon::canvas);
    icon.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.restore();
}

} // namespace

void renderAppliedEdit(AppModel& model, QSizeF size, const QString& folder)
{
    EditDetails details;
    details.id = editID;
    details.prompt = "Change the headline to Build something good.\n\n"
                     "The project is at ~/Projects/storefront. Edit only the files needed for this request.";
    model.setEditDetails(details);
    model.setSelectedTaskID(editID);
    saveWorkspace(model, size, QStringLiteral("edit-details-applied.png"), folder);
    // Cleared before the next scenes, which lay their own TaskDetail over the window. The details
    // stay on the model until the end, as those scenes need them too.
    model.setSelectedTaskID(std::nullopt);

    saveDetail(model, true, false, size, "edit-details-full-prompt.png", folder);
    saveDetail(model, false, true, size, "edit-details-changes.png", folder);

    const std::vector<PetTask>& tasks = model.state().tasks;
    const auto edit = std::find_if(tasks.begin(), tasks.end(), [](const PetTask& t) { return t.id == editID; });
    if (edit != tasks.end()) {
        // A copy, because the step below clears the task's own diff and this is what puts it back.
        // When the task isn't in the model, the scene without a diff is left out.
        const std::optional<std::string> diff = edit->diff;
        auto setDiff = [&](const std::optional<std::string>& value) {
            // The change goes through stateStep() and not straight into the state, which is read
            // here as const. Only the first task with the id is changed.
            stateStep(model, [&](PetState& s) {
                for (PetTask& t : s.tasks)
                    if (t.id == editID) {
                        t.diff = value;
                        break;
                    }
            });
        };
        setDiff(std::nullopt);
        saveDetail(model, false, true, size, "edit-details-changes-files-only.png", folder);
        // Put back at once, so that later scenes find the task with its diff.
        setDiff(diff);
    }
    model.setEditDetails(std::nullopt);
}

void renderPromptImages(AppModel& model, QSizeF size, const QString& folder)
{
    // The pictures the preview writes beside its renders stand for the captures.
    ImageOpener::setCapturesFolder(folder);
    const PromptImageLayouts images = promptImageLayouts(folder);
    const std::string prompt = "Use this spoken request to edit the selected local project.\n"
                               "Apply the requested project changes together. Honor self-corrections and ignore "
                               "unrelated speech. If no project change was requested, return noChange.\n"
                               "Transcript: \"Make this match that.\"";
    const std::pair<const char*, std::vector<PromptImage>> layouts[] = {
        {"edit-details-full-prompt-images.png", images.screenshots},
        {"edit-details-full-prompt-images-marks.png", joined(images.screenshots, images.marks)},
        {"edit-details-full-prompt-images-before-roles.png",
         joined(images.screenshotsWithoutRoles, images.marksBeforeRoles)},
        {"edit-details-full-prompt-images-ungrouped.png", images.ungrouped},
    };
    // The prompt is the same in all four images, so they differ only in their list of pictures.
    // Each pass replaces the whole details before the window is built.
    for (const auto& [name, list] : layouts) {
        EditDetails details;
        details.id = editID;
        details.prompt = prompt;
        details.images = list;
        model.setEditDetails(details);
        // Only the width follows the size passed in; the height is 1300 for every layout.
        saveDetail(model, true, false, QSizeF(size.width(), 1300), name, folder);
    }
    // Later scenes find the details as they were before.
    model.setEditDetails(std::nullopt);
}

void renderMenuBarIcons(int scale, const QString& folder)
{
    struct Bar {
        QColor background;
        QColor ink;
    };
    const Bar bars[] = {
        {QColor::fromRgbF(0.93f, 0.93f, 0.93f, 1), QColor::fromRgbF(0, 0, 0, 0.85f)},
        {QColor::fromRgbF(0.16f, 0.16f, 0.16f, 1), QColor::fromRgbF(1, 1, 1, 0.9f)},
    };
    const std::vector<Theme>& themes = Theme::all();
    // In points: 26 for each theme and 8 for the left margin, by two bars of 24. Five themes give
    // 138 × 48, which at scale 2 is an image of 276 × 96 pixels.
    const double width = 26.0 * double(themes.size()) + 8, height = 48, bar = 24, icon = MenuBarIcon::canvas;

    QImage image(int(width) * scale, int(height) * scale, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull() || scale < 1) {
        fail(QStringLiteral("no image for the menu-bar icons at scale %1").arg(scale));
        return;
    }
    image.fill(Qt::transparent);
    QPainter painter(&image);
    if (!painter.isActive()) {
        fail(QStringLiteral("no image for the menu-bar icons at scale %1").arg(scale));
        return;
    }
    // From here on the painter works in points. The image itself has no pixel ratio set, so this
    // scale alone maps points to pixels.
    painter.scale(scale, scale);
    for (size_t r = 0; r < std::size(bars); ++r) {
        const double top = bar * double(r); // the light bar is the top half
        painter.fillRect(QRectF(0, top, width, bar), bars[r].background);
        for (size_t j = 0; j < themes.size(); ++j) {
            const QRectF place(8 + 26.0 * double(j), top + 3, icon, icon);
            // The template glyph in a transparent layer, then the ink over it only where it is drawn.
            QImage layer(int(icon) * scale, int(icon) * scale, QImage::Format_ARGB32_Premultiplied);
            // With the ratio set, the layer measures `icon` points when it is drawn and its pixels
            // match those of the sheet.
            layer.setDevicePixelRatio(scale);
            layer.fill(Qt::transparent);
            {
                // The inner scope ends this painter before the layer is drawn on the sheet.
                QPainter p(&layer);
                p.drawImage(QRectF(0, 0, icon, icon), MenuBarIcon::image(themes[j].pet, Qt::black, scale));
                // SourceAtop keeps the glyph's alpha, so the ink leaves the surroundings
                // transparent. Ink that is not opaque mixes with the black below: white at 0.9
                // over a solid black pixel gives a light grey of 0.9.
                p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
                p.fillRect(QRectF(0, 0, icon, icon), bars[r].ink);
            }
            painter.drawImage(place, layer);
        }
    }
    painter.end();
    writePNG(image, QStringLiteral("menu-bar-icons@%1x.png").arg(scale), folder);
}

void renderDockIcons(AppModel& model, const QString& folder)
{
    constexpr int columns = 4, cell = 150, spacing = 4, margin = 8;
    const std::vector<Theme>& themes = Theme::all();
    // Rounds up to whole rows. Five themes need (5 + 3) / 4 = 2 rows, so the grid is 4 * 150 + 3 *
    // 4 + 16 = 628 pixels wide and 2 * 150 + 4 + 16 = 320 high.
    const int rows = int((themes.size() + columns - 1) / columns);
    QImage grid(columns * cell + (columns - 1) * spacing + 2 * margin, rows * cell + (rows - 1) * spacing + 2 * margin,
                QImage::Format_ARGB32_Premultiplied);
    if (grid.isNull()) {
        // Reported without returning, so the single icon below is still written.
        fail(QStringLiteral("no image for the Dock icons"));
    } else {
        grid.fill(Qt::white);
        QPainter painter(&grid);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        for (size_t i = 0; i < themes.size(); ++i) {
            // Fills row by row: the sixth theme, i = 5, lands in column 1 of row 1, with its
            // corner at 8 + 154 = 162 both ways.
            const int column = int(i) % columns, row = int(i) / columns;
            drawPetIcon(painter, themes[i],
                        QRectF(margin + column * (cell + spacing), margin + row * (cell + spacing), cell, cell));
        }
        painter.end();
        writePNG(grid, QStringLiteral("dock-icons.png"), folder);
    }

    // The single icon is that of the pet the model has now, so it depends on the model's state at
    // the time of the call.
    if (std::optional<QImage> icon = PetIcon::image(Theme::of(model.pet())))
        writePNG(*icon, QStringLiteral("dock-icon.png"), folder);
    else
        fail(QStringLiteral("no image for the Dock icon"));
}

void renderKits(const QString& folder) { save(std::make_unique<KitSheet>(), kitSize, QStringLiteral("kits.png"), folder); }

} // namespace Pemblit::PreviewRenderer
