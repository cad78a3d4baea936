#pragma once

#include <QPointer>
#include <QScrollArea>

#include <unordered_map>
#include <string>

class QMenu;
class QVBoxLayout;

namespace Pemblit {

class AppModel;
struct PetTask;

// The active project's edits, newest first: a review card for a pending edit, a row for any
// other; or the empty state. Widgets of edits that stay are kept and updated, not rebuilt.
class EditsList : public QScrollArea {
    Q_OBJECT
public:
    explicit EditsList(AppModel& model, QWidget* parent = nullptr);
    // The entry widget of a task, if shown.
    QWidget* entry(const std::string& id) const;
    // The context menu of a row; none for edits that are waiting or running.
    QMenu* buildMenu(const PetTask& task, QWidget* parent);
    // Which empty state shows: "none", "noProject" or "noEdits".
    QString emptyState() const { return m_emptyKind; }

private:
    void refresh();
    QWidget* makeEntry(const PetTask& task, bool pending);
    QPointer<AppModel> m_model;
    QWidget* m_body;
    QVBoxLayout* m_layout;
    QWidget* m_empty = nullptr;
    QString m_emptyKind = "none";
    struct Entry {
        QWidget* widget;
        bool pending;
    };
    std::unordered_map<std::string, Entry> m_entries;
};

} // namespace Pemblit
