// Texts from the helper, the screen and folder names are shown as written: markup in them is
// neither rendered nor made to load the pictures it names.

#include "AppSupport/OnlyProject.h"
#include "Pemblit/Views/PendingCard.h"
#include "Pemblit/Views/PromptImages.h"
#include "Pemblit/Workspace/AddProjectList.h"
#include "Pemblit/Workspace/ModelPicker.h"
#include "Pemblit/Workspace/WorkspaceView.h"

#include "Support/FifoTrap.h"
#include "WorkspaceRig.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QTextDocumentFragment>
#include <QToolTip>

#include <map>
#include <set>

using namespace Pemblit;
using namespace Pemblit::workspacetests;

namespace {

// What Qt shows for a text in a given format: the text itself, unless it takes it for markup.
QString shown(const QString& text, Qt::TextFormat format)
{
    if (format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text))) return text;
    return QTextDocumentFragment::fromHtml(text).toPlainText();
}

// Every label and tooltip under `root` that carries `marker` (by view, widget class and kind),
// with whether it shows the marker as written.
void sweep(QWidget& root, const QString& name, const QString& marker, std::map<std::string, bool>& found)
{
    QList<QWidget*> widgets = root.findChildren<QWidget*>();
    widgets.prepend(&root);
    for (QWidget* w : widgets) {
        const QString where = name + ' ' +
                              (w->parentWidget() ? w->parentWidget()->metaObject()->className() : "") + '/' +
                              w->metaObject()->className();
        if (auto* label = qobject_cast<QLabel*>(w); label && label->text().contains("FIFO-MARK"))
            found[(where + " label").toStdString()] =
                shown(label->text(), label->textFormat()).contains(marker);
        if (w->toolTip().contains("FIFO-MARK"))
            found[(where + " tip").toStdString()] = shown(w->toolTip(), Qt::AutoText).contains(marker);
    }
}

} // namespace

TEST(HostileText, MarkupFromTheHelperAndTheScreenShowsAsWritten)
{
    WorkspaceRig rig;
    // A picture that would never finish loading: a reader of it hangs until the trap lets it go.
    pemblit::testsupport::FifoTrap fifo(rig.folder / "picture");
    const std::string hostile = "<img src=\"" + fifo.path() + "\"><b>FIFO-MARK</b>";
    const QString marker = QString::fromStdString(hostile);

    rig.state([&](PetState& s) {
        testsupport::onlyProject(s, Project{"p1", "/home/a/" + hostile, hostile, std::nullopt});
        s.connected = true;
        s.models = {modelOption("codex", "gpt", "GPT", {"low"}, "low", hostile)};
        s.projects[0].agent = AgentChoice{"codex", "gpt", "low", true};
    });
    rig.model->setAgents({{"codex", AgentReadiness{"error", hostile}}});
    rig.model->setSuggestions({"/srv/" + hostile});

    WorkspaceView workspace(*rig.model);
    showAt(workspace, QSize(940, 710));
    ModelPicker picker(*rig.model, rig.model->state().projects[0]);
    showAt(picker, picker.sizeHint());
    AddProjectList suggestions(*rig.model);
    showAt(suggestions, QSize(260, 120));
    PromptImages images(
        {PromptImage{"a capture", std::nullopt, "Mark 1 \u00B7 loop \u00B7 " + hostile, std::nullopt},
         PromptImage{hostile, std::nullopt, "Mark 1 \u00B7 loop \u00B7 " + hostile, std::nullopt}});
    showAt(images, QSize(480, images.sizeHint().height()));

    PetTask pending;
    pending.id = "r";
    pending.title = "Task";
    pending.status = "pending";
    pending.projectId = "p1";
    pending.review = PendingReview{{PendingReview::Mark{1, "loop", hostile, std::nullopt}}, 0};
    PendingCard card(*rig.model, pending, true);
    showAt(card, QSize(320, 110));

    std::map<std::string, bool> found;
    sweep(workspace, "workspace", marker, found);
    sweep(picker, "picker", marker, found);
    sweep(suggestions, "suggestions", marker, found);
    sweep(images, "images", marker, found);
    // The card's tips belong to areas it paints: ask for help all over it.
    for (int y = 0; y < card.height() && !found.count("card tip"); y += 4)
        for (int x = 0; x < card.width() && !found.count("card tip"); x += 4) {
            QHelpEvent help(QEvent::ToolTip, QPoint(x, y), card.mapToGlobal(QPoint(x, y)));
            QApplication::sendEvent(&card, &help);
            if (QToolTip::isVisible() && QToolTip::text().contains("FIFO-MARK"))
                found["card tip"] = shown(QToolTip::text(), Qt::AutoText).contains(marker);
        }

    const std::map<std::string, bool> expected = {
        {"workspace Pemblit::SetupCard/QLabel label", true}, // the agent's status code
        {"workspace QWidget/QWidget tip", true},             // the header's project folder
        {"workspace Pemblit::ProjectRow/Pemblit::PaintedButton tip", true},
        {"picker QWidget/Pemblit::PaintedButton tip", true}, // the model's speed note
        {"suggestions Pemblit::AddProjectList/Pemblit::AddProjectRow tip", true},
        {"images Pemblit::PromptImages/QLabel label", true}, // the group heading
        {"images Pemblit::PromptImages/QLabel tip", true},
        {"images Pemblit::PromptImageTile/QLabel label", true}, // the caption
        {"images Pemblit::PromptImageTile/QLabel tip", true},
        {"card tip", true}, // the mark's heading
    };
    EXPECT_EQ(found, expected);

    // Drawing everything, tooltips included, reads nothing the texts name.
    for (QWidget* w : std::initializer_list<QWidget*>{&workspace, &picker, &suggestions, &images, &card})
        w->grab();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel")) w->grab();
    QToolTip::hideText();
    EXPECT_EQ(fifo.rescued(), 0) << "a view opened the FIFO named in its text";
}
