#pragma once

#include "Pemblit/State/PetTask.h"
#include "Pemblit/Views/DismissibleModal.h"

#include <QLocale>
#include <QPointer>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Pemblit {

class AppModel;
struct EditDetails;

// The modal sheet that explains one edit: the request, its attachments, the full prompt with the
// images sent, the result with the changed files, and how long each stage took. It asks the
// helper for the details when shown and again when the task's saved prompt appears.
class TaskDetail : public DismissibleModal {
    Q_OBJECT
public:
    static constexpr double sheetWidth = 530;

    struct TimingRow {
        std::string label;
        std::string duration;
        bool operator==(const TimingRow&) const = default;
    };

    TaskDetail(AppModel& model, std::string taskID, std::function<void()> dismiss, bool promptExpanded = false,
               bool changesExpanded = false, QWidget* parent = nullptr);

    const std::string& taskID() const { return m_taskID; }
    bool promptExpanded() const { return m_promptExpanded; }
    bool changesExpanded() const { return m_changesExpanded; }
    bool timingExpanded() const { return m_timingExpanded; }
    // Rebuilds the content from the model.
    void refresh();

    const PetTask* task() const;
    // The details when they belong to this task.
    const EditDetails* evidence() const;
    std::string headerTitle() const;
    bool promptNotSaved() const;

    // "641 ms", "2.4 s" (in the locale's digits).
    static std::string durationText(double ms, const QLocale& locale = QLocale());
    static std::vector<TimingRow> timingRows(const PetTask& task, const QLocale& locale = QLocale());

private:
    QWidget* build();
    void requestDetails();

    QPointer<AppModel> m_model;
    std::function<void()> m_dismiss;
    std::string m_taskID;
    bool m_promptExpanded;
    bool m_changesExpanded;
    bool m_timingExpanded = false;
    std::optional<std::optional<bool>> m_seenHasPrompt;
};

} // namespace Pemblit
