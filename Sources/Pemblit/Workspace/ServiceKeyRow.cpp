/*
 * Takes a key from a masked field and hands it to the model. The Save button and Return both lead
 * to save, which trims the text, passes it on and empties the field. refresh runs after each
 * change of the text or the theme and sets the placeholder, the button's state and the colours.
 * The field is never filled from the stored key; only the placeholder tells that there is one.
 */
#include "Pemblit/Workspace/ServiceKeyRow.h"

#include "Pemblit/Core/AppModel.h"
#include "Pemblit/Theme/Palette.h"
#include "Pemblit/Views/GhostButtonStyle.h"
#include "Pemblit/Views/StyledButton.h"
#include "Pemblit/Views/ViewPaint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace Pemblit {

ServiceKeyRow::ServiceKeyRow(AppModel& model, QWidget* parent) : QWidget(parent), m_model(&model)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_caption = new QLabel(QStringLiteral("OpenAI key"), this);
    m_caption->setFont(ViewPaint::font(13, QFont::Medium));
    row->addWidget(m_caption);
    m_field = new QLineEdit(this);
    m_field->setEchoMode(QLineEdit::Password);
    m_field->setFont(ViewPaint::font(12));
    m_field->setAccessibleName(QStringLiteral("OpenAI key"));
    // Keep the key out of the clipboard and out of input-method history.
    m_field->setContextMenuPolicy(Qt::NoContextMenu);
    m_field->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    row->addWidget(m_field, 1);
    m_save = new StyledButton(QStringLiteral("Save"),
                              [](bool p, bool e) { return GhostButtonStyle{Palette::text(), false}.look(p, e); }, this);
    row->addWidget(m_save);
    connect(m_save, &QAbstractButton::clicked, this, &ServiceKeyRow::save);
    connect(m_field, &QLineEdit::returnPressed, this, &ServiceKeyRow::save);
    connect(m_field, &QLineEdit::textChanged, this, &ServiceKeyRow::refresh);
    connect(&Palette::store(), &ThemeStore::themeChanged, this, &ServiceKeyRow::refresh);
    refresh();
}

bool ServiceKeyRow::hasKey() const
{
    // Either source is enough: a key in the saved settings or the state's own report of one.
    // Without a model the answer is no.
    return m_model && (m_model->savedSettings().apiKey.has_value() || m_model->state().hasKey);
}

void ServiceKeyRow::save()
{
    const QString key = m_field->text().trimmed();
    // Return reaches this even while the Save button is disabled, so blank text is refused here
    // too. If the model is gone, the typed text stays in the field.
    if (!m_model || key.isEmpty())
        return;
    m_model->setServiceKey(key.toStdString());
    m_field->clear();
    refresh();
}

void ServiceKeyRow::refresh()
{
    m_field->setPlaceholderText(hasKey() ? QStringLiteral("Saved. Paste a new key to replace it")
                                         : QStringLiteral("Paste your key"));
    // Uses the same trimming as save: a field with only spaces keeps the button disabled.
    m_save->setEnabled(!m_field->text().trimmed().isEmpty());
    ViewPaint::setTextColor(m_caption, Palette::text());
    // Starts from the field's own palette, so the roles not set here keep their colours.
    QPalette fieldPalette = m_field->palette();
    fieldPalette.setColor(QPalette::Text, Palette::text());
    fieldPalette.setColor(QPalette::Base, Palette::background());
    fieldPalette.setColor(QPalette::PlaceholderText, Palette::tertiary());
    m_field->setPalette(fieldPalette);
}

} // namespace Pemblit
