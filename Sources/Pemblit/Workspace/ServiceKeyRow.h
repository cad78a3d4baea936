#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;

namespace Pemblit {

class AppModel;
class StyledButton;

// The settings row for the speech service's key. The key is typed into a masked field, handed
// to the model (which stores it 0600 and passes it to the helper) and the field is emptied; a
// stored key is never shown back.
class ServiceKeyRow : public QWidget {
    Q_OBJECT
public:
    explicit ServiceKeyRow(AppModel& model, QWidget* parent = nullptr);
    QLineEdit* field() const { return m_field; }
    StyledButton* saveButton() const { return m_save; }
    bool hasKey() const;

private:
    void refresh();
    void save();
    QPointer<AppModel> m_model;
    QLabel* m_caption;
    QLineEdit* m_field;
    StyledButton* m_save;
};

} // namespace Pemblit
