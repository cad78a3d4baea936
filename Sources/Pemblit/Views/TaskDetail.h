#pragma once

#include "Pemblit/State/PetTask.h"
#include "Pemblit/Views/DismissibleModal.h"

#include <QLocale>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;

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
    // Brings the sheet up to the model, part by part: a part whose data did not change keeps
    // its widgets, with their scroll place and selection.
    void refresh();

    const PetTask* task() const;
    // The details when they belong to this task.
    const EditDetails* evidence() const;
    std::string headerTitle() const;
    bool promptNotSaved() const;

    // "641 ms", "2.4 s" (in the locale's digits).
    static std::string durationText(double ms, const QLocale& locale = QLocale());
    static std::vector<TimingRow> timingRows(const PetTask& task, const QLocale& locale = QLocale());

    struct PartKey {
        virtual ~PartKey() = default;
        virtual bool equals(const PartKey& other) const = 0;
    };

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // One part of the sheet below the header, in a slot of its own; shown while it has a key.
    struct Part {
        QWidget* slot = nullptr;
        QWidget* widget = nullptr;
        std::shared_ptr<const PartKey> key;
    };
    QWidget* buildFrame();
    void place(Part& part, std::shared_ptr<const PartKey> shown, const std::function<QWidget*()>& make);
    QWidget* sourcePart(const PetTask& task, bool spoken);
    QWidget* attachmentsPart(const PetTask& task, const EditDetails* evidence);
    QWidget* promptPart(const PetTask& task, const EditDetails* evidence);
    QWidget* resultPart(const PetTask& task);
    QWidget* timingPart(const PetTask& task);
    void requestDetails();

    QPointer<AppModel> m_model;
    std::function<void()> m_dismiss;
    std::string m_taskID;
    bool m_promptExpanded;
    bool m_changesExpanded;
    bool m_timingExpanded = false;
    std::optional<std::optional<bool>> m_seenHasPrompt;
    QLabel* m_title = nullptr;
    // Request, attachments, full prompt, result, timing.
    std::array<Part, 5> m_parts;
};

} // namespace Pemblit
