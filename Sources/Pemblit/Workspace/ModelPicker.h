#pragma once

#include "Pemblit/State/Project.h"

#include <QPointer>
#include <QWidget>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace Pemblit {

class AppModel;
class PaintedButton;

// The models of both agents with a search field, and the effort and speed of the chosen one.
// Every click sends the project's complete new choice at once.
class ModelPicker : public QWidget {
    Q_OBJECT
public:
    static constexpr int pickerWidth = 400;
    ModelPicker(AppModel& model, Project project, QWidget* parent = nullptr);
    QLineEdit* searchField() const { return m_search; }
    // The rows as shown now, by model id, and the group texts shown.
    std::vector<PaintedButton*> modelRows() const;
    QStringList shownTexts() const { return m_texts; }
    std::vector<PaintedButton*> pills() const;

private:
    void refresh();
    void rebuild();
    QPointer<AppModel> m_model;
    Project m_project;
    QLineEdit* m_search;
    QScrollArea* m_scroll;
    QWidget* m_list = nullptr;
    QWidget* m_settings = nullptr;
    QWidget* m_settingsDivider = nullptr;
    QVBoxLayout* m_layout;
    QStringList m_texts;
    QString m_shownKey;
};

} // namespace Pemblit
