/*
 * Fills a vertical layout with a clickable row per suggested project, a divider if there were any,
 * and a last row for picking a folder. The constructor subscribes refresh to model changes and
 * runs it once; later runs rebuild only when the suggestions differ from those shown. Clicks reach
 * the model through a guarded pointer.
 */
#include "Pemblit/Workspace/AddProjectList.h"

#include "Pemblit/Core/AppModel.h"
#include "Pemblit/Theme/Palette.h"
#include "Pemblit/Views/ViewPaint.h"
#include "Pemblit/Workspace/AddProjectRow.h"
#include "Pemblit/Workspace/Hairline.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace Pemblit {

AddProjectList::AddProjectList(AppModel& model, std::function<void()> chosen, QWidget* parent)
    : QWidget(parent), m_model(&model), m_chosen(std::move(chosen)), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(2);
    model.onChangeButLevel(this, &AddProjectList::refresh);
    refresh();
}

QString AddProjectList::home() { return QDir::homePath(); }

// Reads the layout from top to bottom, so rows that a rebuild has taken out but not yet deleted
// are left out.
std::vector<AddProjectRow*> AddProjectList::rows() const
{
    std::vector<AddProjectRow*> out;
    for (int i = 0; i < m_layout->count(); ++i)
        if (auto* row = qobject_cast<AddProjectRow*>(m_layout->itemAt(i)->widget()))
            out.push_back(row);
    return out;
}

void AddProjectList::refresh()
{
    if (!m_model)
        return;
    std::vector<ProjectSuggestion> suggestions = m_model->suggestedProjects();
    // Without m_built, a first run with no suggestions would find two equal empty lists and never
    // add the last row.
    if (m_built && suggestions == m_shown)
        return;
    m_built = true;
    m_shown = suggestions;
    // takeAt hands over the layout item, which is deleted here. The widget goes later, in case the
    // rebuild was set off by that row's own click.
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    m_divider = nullptr;
    const std::string homePath = home().toStdString();
    QPointer<AppModel> model = m_model;
    for (const ProjectSuggestion& suggestion : suggestions) {
        const QString path = QString::fromStdString(suggestion.path);
        // fileName is empty for a path that ends in a slash, such as "/", and the row then shows
        // the whole path.
        const QString name = QFileInfo(path).fileName().isEmpty() ? path : QFileInfo(path).fileName();
        const QString shortPath = QString::fromStdString(ProjectSuggestion::shortPath(suggestion.path, homePath));
        auto* row = new AddProjectRow("folder", name, shortPath, [this, model, suggestion] {
            if (m_chosen)
                m_chosen();
            // Checked after the callback, which may have outlasted the model.
            if (model)
                model->addProject(suggestion);
        }, this);
        row->setToolTip(ViewPaint::plainToolTip(path));
        row->setAccessibleName("Add " + name);
        row->setAccessibleDescription(shortPath);
        m_layout->addWidget(row);
    }
    if (!suggestions.empty()) {
        m_divider = new Hairline(this, Qt::Horizontal, 9);
        m_layout->addWidget(m_divider);
    }
    auto* add = new AddProjectRow("folder.badge.plus", QStringLiteral("Add project…"), std::nullopt, [this, model] {
        if (m_chosen)
            m_chosen();
        // Later, so that a popover is gone before the modal folder chooser opens.
        QTimer::singleShot(0, model.data(), [model] {
            if (model)
                model->addProject();
        });
    }, this);
    add->setAccessibleName(QStringLiteral("Add project…"));
    m_layout->addWidget(add);
}

} // namespace Pemblit
