/*
 * Lays out the settings sheet and ties each control to the model. The pet, shortcut and key rows
 * get the model itself, while the switches work through pairs of get and set functions. Those
 * pairs hold guarded pointers, so a control that outlives the model reads off and sets nothing.
 * Closing goes through the caller's dismiss function, and hiding or destroying the sheet ends any
 * shortcut recording.
 */
#include "Pemblit/Workspace/SettingsView.h"

#include "Pemblit/Core/AppModel.h"
#include "Pemblit/Theme/Palette.h"
#include "Pemblit/Views/SectionLabel.h"
#include "Pemblit/Views/ViewPaint.h"
#include "Pemblit/Workspace/Hairline.h"
#include "Pemblit/Workspace/PaintedButton.h"
#include "Pemblit/Workspace/PetPicker.h"
#include "Pemblit/Workspace/ServiceKeyRow.h"
#include "Pemblit/Workspace/SwitchRow.h"
#include "Pemblit/Workspace/TalkShortcutRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

namespace Pemblit {

namespace {

// Paints its own text, so the colour is read from the theme at each paint and none is stored in
// the label.
class Title : public QLabel {
public:
    explicit Title(QWidget* parent) : QLabel(QStringLiteral("Settings"), parent)
    {
        QFont f = ViewPaint::font(20, QFont::DemiBold);
        f.setLetterSpacing(QFont::AbsoluteSpacing, -0.4);
        setFont(f);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setFont(font());
        p.setPen(Palette::text());
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

// A switch straight onto one of the model's flags.
SettingsView::Binding flag(AppModel& model, bool (AppModel::*get)() const, void (AppModel::*set)(bool))
{
    // Both functions hold the guarded pointer by value, so the binding can be copied and kept. The
    // data() call is needed because QPointer has no operator for member pointers.
    QPointer<AppModel> guarded(&model);
    return {[guarded, get] { return guarded && (guarded.data()->*get)(); },
            [guarded, set](bool on) {
                if (guarded)
                    (guarded.data()->*set)(on);
            }};
}

} // namespace

// The base class gets an empty widget first: build sets members and connects to this object, which
// has to wait until the base is constructed. setContent then puts the real content in. dismiss
// must hold a function, since the close button and Escape call it unchecked.
SettingsView::SettingsView(AppModel& model, std::function<void()> dismiss, QWidget* parent)
    : DismissibleModal(sheetWidth, dismiss, new QWidget, parent), m_model(&model)
{
    setContent(build(model, dismiss));
}

// Covers a sheet that is destroyed without a hide event reaching hideEvent.
SettingsView::~SettingsView() { endRecording(); }

// The switch shows the opposite of the model's flag: with petOnlyDuringTalk true it is off, and
// turning it on sets the flag to false.
SettingsView::Binding SettingsView::keepPetOnScreen(AppModel& model)
{
    QPointer<AppModel> guarded(&model);
    return {[guarded] { return guarded && !guarded->petOnlyDuringTalk(); },
            [guarded](bool on) {
                if (guarded)
                    guarded->setPetOnlyDuringTalk(!on);
            }};
}

QWidget* SettingsView::build(AppModel& model, const std::function<void()>& dismiss)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(18);

    auto* header = new QHBoxLayout;
    header->addWidget(new Title(content));
    header->addStretch(1);
    // The colour is passed as a function, not as a value, so it is not fixed when the button is
    // made.
    m_close = new PaintedButton(PaintedButton::symbol("xmark", 11, Palette::secondary, true), QSize(24, 24), content);
    m_close->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_close->setAccessibleName(QStringLiteral("Close Settings"));
    connect(m_close, &QAbstractButton::clicked, this, [dismiss] { dismiss(); });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut); // the sheet is modal: Escape anywhere in the window closes it
    connect(escape, &QShortcut::activated, this, [dismiss] { dismiss(); });
    header->addWidget(m_close);
    column->addLayout(header);

    auto* pet = new QVBoxLayout;
    pet->setSpacing(10);
    pet->addWidget(new SectionLabel(QStringLiteral("Pet"), content));
    m_picker = new PetPicker(model, 32, content);
    pet->addWidget(m_picker);
    column->addLayout(pet);
    column->addWidget(new Hairline(content));

    m_shortcut = new TalkShortcutRow(model, content);
    column->addWidget(m_shortcut);

    const Binding keep = keepPetOnScreen(model);
    const Binding review = flag(model, &AppModel::reviewEdits, &AppModel::setReviewEdits);
    const Binding usage = flag(model, &AppModel::shareUsage, &AppModel::setShareUsage);
    m_keepPet = new SwitchRow(QStringLiteral("Keep pet on screen"), keep.get, keep.set, content);
    m_review = new SwitchRow(QStringLiteral("Show edit previews before sending"), review.get, review.set, content);
    m_usage = new SwitchRow(QStringLiteral("Share anonymous usage data"), usage.get, usage.set, content);
    for (SwitchRow* s : {m_keepPet, m_review, m_usage})
        column->addWidget(s);
    // The service key is never built in: it is entered here (or given in the environment).
    column->addWidget(new Hairline(content));
    m_key = new ServiceKeyRow(model, content);
    column->addWidget(m_key);
    // The flags can also change outside this sheet. Any of the three signals repaints all three
    // switches, which is simpler than pairing them. The content widget is the context, so the
    // connections end with the switches they use.
    for (auto signal : {&AppModel::petOnlyDuringTalkChanged, &AppModel::reviewEditsChanged, &AppModel::shareUsageChanged})
        connect(&model, signal, content, [this] {
            for (SwitchRow* s : {m_keepPet, m_review, m_usage})
                s->update();
        });
    return content;
}

// Turns recording off whether or not it was on, so the hide event and the destructor can both call
// it.
void SettingsView::endRecording()
{
    if (m_model)
        m_model->recordTalkShortcut(false);
}

void SettingsView::hideEvent(QHideEvent* event)
{
    DismissibleModal::hideEvent(event);
    // The request to record goes to the model, which can outlive the sheet: it has to be withdrawn
    // when the sheet is hidden.
    endRecording();
}

} // namespace Pemblit
