/*
 * Builds its widgets once and afterwards pushes changing content into them through refresh(). A
 * new setup, a theme change and a change in the agent check all end there, so texts, logo and
 * button states are derived from m_setup and the model in one place. The buttons reach the model
 * through a guarded pointer, so a click after the model is gone does nothing. Copying stays within
 * the card: it sets a flag that the copy button's painter reads at its next repaint.
 */
#include "Pemblit/Workspace/SetupCard.h"

#include "Pemblit/Core/AppModel.h"
#include "Pemblit/Theme/AgentLogo.h"
#include "Pemblit/Theme/Palette.h"
#include "Pemblit/Views/GhostButtonStyle.h"
#include "Pemblit/Views/PrimaryButtonStyle.h"
#include "Pemblit/Views/StyledButton.h"
#include "Pemblit/Views/Symbol.h"
#include "Pemblit/Views/ViewPaint.h"
#include "Pemblit/Workspace/CommandField.h"
#include "Pemblit/Workspace/PaintedButton.h"
#include "Pemblit/Workspace/WorkspaceSymbol.h"

#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace Pemblit {

namespace {

// An id other than the one tested gets the second name, so a further agent needs its own case
// here.
QString agentName(const std::string& agent) { return agent == "claude" ? "Claude Code" : "Codex"; }

// The command box behind the command text and the copy button.
class CommandBox : public QWidget {
public:
    explicit CommandBox(QWidget* parent) : QWidget(parent) { ViewPaint::followTheme(this); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(rect());
        // The hairline goes over the fill with the same radius of 8, so both follow one corner.
        ViewPaint::fillContinuous(p, r, 8, Palette::background());
        ViewPaint::strokeInside(p, r, 8, ViewPaint::hairline());
    }
};

} // namespace

// The argument is moved into m_setup, so the body and the click handlers read only the member. A
// later setSetup() therefore reaches the buttons without new connections.
SetupCard::SetupCard(AppModel& model, AgentSetup setup, QWidget* parent)
    : CardSurface(parent), m_model(&model), m_setup(std::move(setup))
{
    auto* row = petRow(model);
    row->setAlignment(Qt::AlignTop);
    auto* column = contentColumn();
    row->addLayout(column, 1);

    auto* header = new QHBoxLayout;
    header->setSpacing(7);
    // A fixed 13 by 13 place in the header, so refresh() can delete and replace the logo without
    // moving the title.
    m_logoSlot = new QWidget(this);
    m_logoSlot->setFixedSize(13, 13);
    new QHBoxLayout(m_logoSlot);
    m_logoSlot->layout()->setContentsMargins(0, 0, 0, 0);
    header->addWidget(m_logoSlot);
    m_title = ViewPaint::label(QString(), ViewPaint::font(13, QFont::DemiBold), this);
    header->addWidget(m_title, 1);
    column->addLayout(header);

    m_detail = ViewPaint::label(QString(), ViewPaint::font(12), this, true);
    column->addWidget(m_detail);

    auto* box = new CommandBox(this);
    auto* boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(12, 9, 12, 9);
    boxRow->setSpacing(10);
    m_command = new CommandField(box);
    m_command->setFont(ViewPaint::mono(12));
    boxRow->addWidget(m_command, 1);
    boxRow->addSpacing(8);
    // The face depends on m_copied at paint time, so changing the flag needs only an update(). The
    // icon fills 12 points from the left edge, centred by height, and the text starts at 16, which
    // leaves a gap of 4.
    m_copy = new PaintedButton([this](QPainter& p, const QRectF& r, bool) {
        const QString symbol = m_copied ? "checkmark" : "doc.on.doc";
        WorkspaceSymbol::paint(p, symbol, QRectF(r.left(), r.center().y() - 6, 12, 12), 11, Palette::secondary());
        p.setFont(ViewPaint::font(11, QFont::Medium));
        p.setPen(Palette::secondary());
        p.drawText(r.adjusted(16, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, m_copied ? "Copied" : "Copy");
    }, QSize(68, 16), box);
    // One size for both words: going from "Copy" to "Copied" must not resize the command field
    // beside it.
    m_copy->setFixedSize(68, 16);
    m_copy->setToolTip(QStringLiteral("Copy the command"));
    connect(m_copy, &QAbstractButton::clicked, this, &SetupCard::copy);
    boxRow->addWidget(m_copy);
    column->addWidget(box);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    // The icon name is passed only if the symbol set has it; otherwise the button gets an empty
    // name.
    m_terminal = new StyledButton(QStringLiteral("Open Terminal"),
                                  [](bool p, bool e) { return PrimaryButtonStyle{}.look(p, e); }, this,
                                  Symbol::known("terminal") ? QStringLiteral("terminal") : QString());
    // The command is read at the click, so the terminal gets the one the card holds now, not the
    // one it was built with.
    connect(m_terminal, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->openTerminal(m_setup.command());
    });
    actions->addWidget(m_terminal);
    const auto ghost = [](bool p, bool e) { return GhostButtonStyle{Palette::text(), false}.look(p, e); };
    m_check = new StyledButton(QStringLiteral("Check again"), ghost, this);
    // The handler leaves label and enabled state alone; refresh() sets them when
    // checkingAgentsChanged arrives.
    connect(m_check, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->checkAgents();
    });
    actions->addWidget(m_check);
    m_alternative = new StyledButton(QString(), ghost, this);
    connect(m_alternative, &QAbstractButton::clicked, this, &SetupCard::useAlternative);
    actions->addWidget(m_alternative);
    actions->addStretch(1);
    column->addLayout(actions);

    connect(&model, &AppModel::checkingAgentsChanged, this, &SetupCard::refresh);
    ViewPaint::followTheme(this);
    connect(&Palette::store(), &ThemeStore::themeChanged, this, &SetupCard::refresh);
    // Title, detail, command and alternative button are still empty here. This call fills them and
    // needs all the widgets above to exist.
    refresh();
}

void SetupCard::setSetup(AgentSetup setup)
{
    // An equal setup must change nothing: without this return, handing over the same one again
    // would turn "Copied" back into "Copy".
    if (setup == m_setup)
        return;
    m_setup = std::move(setup);
    m_copied = false;
    refresh();
}

QString SetupCard::titleText() const { return QString::fromStdString(m_setup.title()); }
QString SetupCard::commandText() const { return QString::fromStdString(m_setup.command()); }

void SetupCard::copy()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(commandText());
    // Stays set until a different setup arrives. No timer clears it, and a later change of the
    // clipboard is not noticed.
    m_copied = true;
    m_copy->update();
}

void SetupCard::useAlternative()
{
    if (!m_model)
        return;
    // Read afresh: the readiness may have changed since the card was drawn.
    const std::optional<AgentSetup> now = m_model->setup();
    const std::optional<Project> project = m_model->state().activeProject();
    // The setup may be gone by now, its alternative no longer ready, or no project active. The
    // click then does nothing; the dereferences below rely on this test.
    if (!now || !now->alternative || !project)
        return;
    // The other three fields start empty, so nothing picked for the former agent is carried over.
    m_model->setAgent(AgentChoice{*now->alternative, std::nullopt, std::nullopt, std::nullopt}, *project);
}

void SetupCard::refresh()
{
    const QString agent = QString::fromStdString(m_setup.agent);
    // The first call finds no logo and creates one; later calls replace it only if the agent
    // differs. Deleting the old widget also takes it out of the slot's layout.
    if (!m_logo || m_logo->agent() != agent) {
        delete m_logo;
        m_logo = new AgentLogo(agent, 13, m_logoSlot);
        m_logoSlot->layout()->addWidget(m_logo);
    }
    m_title->setText(titleText());
    ViewPaint::setTextColor(m_title, Palette::text());
    ViewPaint::setTextColor(m_logo, Palette::text()); // drawn in the title's colour
    m_detail->setText(QString::fromStdString(m_setup.detail()));
    ViewPaint::setTextColor(m_detail, Palette::secondary());
    // Skipping an unchanged text keeps the cursor where the user left it, for instance on a theme
    // change. After a new text, position 0 brings the start of a long command into view.
    if (m_command->text() != commandText()) {
        m_command->setText(commandText());
        m_command->setCursorPosition(0);
    }
    QPalette commandPalette = m_command->palette();
    commandPalette.setColor(QPalette::Text, Palette::text());
    // A transparent base lets the box painted behind the field show through.
    commandPalette.setColor(QPalette::Base, Qt::transparent);
    m_command->setPalette(commandPalette);
    // Without a model this counts as not checking: the button stays enabled, but its click has no
    // effect.
    const bool checking = m_model && m_model->checkingAgents();
    m_check->setText(checking ? QStringLiteral("Checking…") : QStringLiteral("Check again"));
    m_check->setAccessibleName(m_check->text());
    m_check->setEnabled(!checking);
    // The two labels differ in width, so the layout has to ask for the size again.
    m_check->updateGeometry();
    if (m_setup.alternative) {
        m_alternative->setText("Use " + agentName(*m_setup.alternative));
        m_alternative->setAccessibleName(m_alternative->text());
        m_alternative->updateGeometry();
    }
    // Without an alternative the button keeps its old text but is hidden, so that text is not
    // seen.
    m_alternative->setVisible(m_setup.alternative.has_value());
    m_copy->update();
    update();
}

} // namespace Pemblit
