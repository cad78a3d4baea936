/*
 * Shows the model's push-to-talk shortcut and lets the user record or reset it, keeping no copy of
 * its own. Clicks only call the model; its signals and theme changes lead to refresh(), which
 * derives label, hints, note and visibility from the model's present state. The row must not
 * assume that a click took effect before the model reports it.
 */
#include "Pemblit/Workspace/TalkShortcutRow.h"

#include "Pemblit/Core/AppModel.h"
#include "Pemblit/Theme/Palette.h"
#include "Pemblit/Views/GhostButtonStyle.h"
#include "Pemblit/Views/StyledButton.h"
#include "Pemblit/Views/ViewPaint.h"
#include "Pemblit/Workspace/ShortcutButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace Pemblit {

namespace {

QString glyphs(const TalkShortcut& shortcut) { return QString::fromStdString(shortcut.glyphs()); }

} // namespace

TalkShortcutRow::TalkShortcutRow(AppModel& model, QWidget* parent) : QWidget(parent), m_model(&model)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    m_caption = new QLabel(QStringLiteral("Push to talk hotkey"), this);
    m_caption->setFont(ViewPaint::font(13, QFont::Medium));
    row->addWidget(m_caption, 1);
    m_reset = new StyledButton(QStringLiteral("Reset"),
                               [](bool p, bool e) { return GhostButtonStyle{Palette::secondary(), false}.look(p, e); }, this);
    m_reset->setToolTip("Use " + glyphs(TalkShortcut::defaultShortcut()));
    connect(m_reset, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->setTalkShortcut(TalkShortcut::defaultShortcut());
    });
    row->addWidget(m_reset);
    // The style asks the model whether it is recording when the look is worked out, so refresh()
    // needs only to repaint the button.
    m_shortcut = new ShortcutButton([this](bool p, bool e) {
        return GhostButtonStyle{Palette::text(), m_model && m_model->recordingTalkShortcut()}.look(p, e);
    }, this);
    m_shortcut->setAccessibleName(QStringLiteral("Push to talk shortcut"));
    // One button both starts and stops: the click asks for the opposite of the present recording
    // state.
    connect(m_shortcut, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->recordTalkShortcut(!m_model->recordingTalkShortcut());
    });
    row->addWidget(m_shortcut);
    column->addLayout(row);
    m_note = ViewPaint::label(QString(), ViewPaint::font(11), this, true);
    column->addWidget(m_note);

    // A braced list has a single element type, so this loop works only while the three signals
    // share one signature.
    for (auto signal : {&AppModel::talkShortcutChanged, &AppModel::recordingTalkShortcutChanged,
                        &AppModel::recordingModifiersChanged})
        connect(&model, signal, this, &TalkShortcutRow::refresh);
    connect(&Palette::store(), &ThemeStore::themeChanged, this, &TalkShortcutRow::refresh);
    refresh();
}

QString TalkShortcutRow::noteText() const
{
    if (!m_model)
        return {};
    // While recording, the instructions take precedence over a note from the model.
    if (m_model->recordingTalkShortcut())
        return QStringLiteral("Hold the keys, then let go. Esc cancels.");
    const std::optional<std::string> note = m_model->talkShortcutNote();
    return note ? QString::fromStdString(*note) : QString();
}

bool TalkShortcutRow::showsReset() const
{
    // Hidden during a recording, and while the default is in use, when a reset would change
    // nothing.
    return m_model && !m_model->recordingTalkShortcut() && m_model->talkShortcut() != TalkShortcut::defaultShortcut();
}

QString TalkShortcutRow::accessibleValue() const
{
    if (!m_model)
        return {};
    return m_model->recordingTalkShortcut() ? QStringLiteral("Recording") : glyphs(m_model->talkShortcut());
}

void TalkShortcutRow::refresh()
{
    // Without the model the widgets keep what they last showed.
    if (!m_model)
        return;
    const bool recording = m_model->recordingTalkShortcut();
    QString label;
    if (recording) {
        const TalkShortcut::Modifiers held = m_model->recordingModifiers();
        // Before a modifier is held the label asks for keys; after that it follows those held. The
        // shortcut built here has modifiers and no key, serves only to get their glyphs and is not
        // stored.
        label = held.empty() ? QStringLiteral("Press keys") : glyphs(TalkShortcut{held, std::nullopt});
    } else {
        label = glyphs(m_model->talkShortcut());
    }
    m_shortcut->setText(label);
    m_shortcut->setToolTip(recording ? QStringLiteral("Stop recording") : QStringLiteral("Record a new shortcut"));
    m_shortcut->setAccessibleDescription(accessibleValue());
    // A label wider than the button's minimum changes its size hint, so the layout must ask again.
    // The repaint is for the recording look.
    m_shortcut->updateGeometry();
    m_shortcut->update();
    m_reset->setVisible(showsReset());
    ViewPaint::setTextColor(m_caption, Palette::text());
    ViewPaint::setTextColor(m_note, Palette::secondary());
    const QString note = noteText();
    m_note->setText(note);
    // An empty note is hidden, so that it takes no space under the row.
    m_note->setVisible(!note.isEmpty());
}

} // namespace Pemblit
