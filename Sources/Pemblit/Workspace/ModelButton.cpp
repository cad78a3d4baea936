/*
 * Paints a capsule with the agent's logo, the model label, an optional bolt and a chevron, and
 * sizes itself to fit that content. A state change or a new project leads to refresh, which takes
 * the latest copy of the project from the model, measures the label and repaints. The painter
 * looks the choice up again when it runs, so the drawing follows the current state while the width
 * dates from the last refresh. A click goes to open, which sends a request and puts a ModelPicker
 * for the project into a popover.
 */
#include "Pemblit/Workspace/ModelButton.h"

#include "Pemblit/Core/AppModel.h"
#include "Pemblit/Theme/AgentLogo.h"
#include "Pemblit/Theme/Palette.h"
#include "Pemblit/Views/ViewPaint.h"
#include "Pemblit/Workspace/ModelPicker.h"
#include "Pemblit/Workspace/Popover.h"
#include "Pemblit/Workspace/WorkspaceSymbol.h"

#include <QFontMetricsF>
#include <QPainter>

namespace Pemblit {

ModelButton::ModelButton(AppModel& model, Project project, QWidget* parent)
    : PaintedButton({}, QSize(100, 22), parent), m_model(&model), m_project(std::move(project))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(QStringLiteral("Coding agent and model for this project"));
    setPainter([this](QPainter& p, const QRectF& r, bool) {
        if (!m_model)
            return;
        const AgentChoice choice = m_model->state().choice(m_project);
        ViewPaint::strokeInside(p, r, r.height() / 2, ViewPaint::outline());
        double x = r.left() + 9;
        AgentLogo::paint(p, QString::fromStdString(choice.agent), QRectF(x, r.center().y() - 5.5, 11, 11), 11,
                         Palette::secondary());
        x += 11 + 5;
        const QFont font = ViewPaint::font(11, QFont::Medium);
        const QString label = labelText();
        const double w = QFontMetricsF(font).horizontalAdvance(label);
        p.setFont(font);
        p.setPen(Palette::secondary());
        p.drawText(QRectF(x, r.top(), w + 1, r.height()), Qt::AlignLeft | Qt::AlignVCenter, label);
        x += w + 5;
        if (choice.fast.value_or(false)) {
            WorkspaceSymbol::paint(p, "bolt.fill", QRectF(x, r.center().y() - 4.5, 9, 9), 9, Palette::secondary());
            x += 9 + 5;
        }
        WorkspaceSymbol::paint(p, "chevron.down", QRectF(x, r.center().y() - 4, 8, 8), 8, Palette::secondary(), true);
    });
    connect(this, &QAbstractButton::clicked, this, &ModelButton::open);
    connect(&model, &AppModel::stateChanged, this, &ModelButton::refresh);
    refresh();
}

void ModelButton::setProject(Project project)
{
    m_project = std::move(project);
    refresh();
}

QString ModelButton::labelText() const
{
    if (!m_model)
        return {};
    const PetState& s = m_model->state();
    return QString::fromStdString(s.label(s.choice(m_project)));
}

void ModelButton::refresh()
{
    if (!m_model)
        return;
    // A project that is no longer in the state keeps its last known copy, so the label can still
    // be worked out.
    if (const Project* current = m_model->state().findProject(m_project.id))
        m_project = *current;
    const AgentChoice choice = m_model->state().choice(m_project);
    // The sum mirrors the painter's steps: margin 9, logo 11, gap 5, label, gap 5, bolt 9 and gap
    // 5 when fast, chevron 8, margin 9. A label 60 wide gives 107, or 121 with fast on. Change the
    // painter and this sum together, or the chevron is cut off or off balance.
    const double w = 9 + 11 + 5 + QFontMetricsF(ViewPaint::font(11, QFont::Medium)).horizontalAdvance(labelText()) + 5 +
                     (choice.fast.value_or(false) ? 14 : 0) + 8 + 9;
    setHint(QSize(int(std::ceil(w)), int(std::ceil(QFontMetricsF(ViewPaint::font(11, QFont::Medium)).height() + 8))));
    setFixedSize(sizeHint());
    setAccessibleName(labelText());
    update();
}

void ModelButton::open()
{
    if (!m_model)
        return;
    m_model->send(pemblit::JSObject{{"type", "models"}});
    // The QPointer turns null when the popover is destroyed. Until then another click repeats the
    // request above but builds no second picker.
    if (m_popover)
        return;
    m_popover = new Popover(new ModelPicker(*m_model, m_project), this);
    m_popover->open();
}

} // namespace Pemblit
