#pragma once

// PetOverlay: the floating pet panel's content, and the rules that decide what it shows and how
// large it is. The rules are static and side-effect free (but for the transcript cache), so the
// delegate sizing the window, the model and the preview renderer reach the same answers:
//   stack(model) → the tasks shown as cards, in display order
//   cards(tasks), stackHeight(cards, oldestFirst), panelSize(model, transcriptLines)
//   transcript(text) → the longest tail that fits three lines
//   listening / showsError / status / showsTalkButton (model, editing), talk(model)

#include "Pemblit/State/ListeningState.h"
#include "Pemblit/State/PetTask.h"
#include "Pemblit/Views/PaintCache.h"

#include <QFont>
#include <QRect>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace Pemblit {

class AppModel;
class CanceledToast;
class CircleButton;
class GlowBeam;
class PenButton;
class PetPill;

class PetOverlay : public QWidget {
    Q_OBJECT
public:
    struct Card {
        double height = 0;
        bool pending = false;
        bool operator==(const Card&) const = default;
    };
    struct Transcript {
        std::string text;
        int lines = 1;
        bool operator==(const Transcript&) const = default;
    };

    static constexpr int narrowWidth = 228;
    static constexpr int wideWidth = 320;
    static constexpr int pillHeight = 64;
    static constexpr double measureWidth = 150;
    static constexpr int maxTranscriptLines = 3;
    static constexpr double rowCardHeight = 54;
    static constexpr double pendingCardHeight = 110;
    static constexpr double markedCardHeight = 150;
    static constexpr double gap = 7;
    static constexpr int visibleFinished = 4;
    static constexpr double undoHeight = 32;
    static constexpr double resizeSeconds = 0.2;

    static const QFont& transcriptFont();
    static double transcriptLineHeight();
    // The last transcript laid out, and its layout.
    static std::optional<std::pair<std::string, Transcript>> lastTranscript;
    // Opacity of fading cards; empty in the live application (fading cards are invisible).
    static std::optional<double> frozenFade;

    static std::vector<PetTask> stack(const AppModel& model);
    static Card card(const PetTask& task);
    static std::vector<Card> cards(const std::vector<PetTask>& tasks);
    static Transcript transcript(const std::string& text);
    static double stackHeight(const std::vector<Card>& cards, bool oldestFirst);
    static QSize panelSize(const AppModel& model, int transcriptLines);
    static ListeningState listening(const AppModel& model, bool editing);
    static bool showsError(const AppModel& model, bool editing);
    static std::string status(const AppModel& model, bool editing);
    static bool showsTalkButton(const AppModel& model, bool editing);
    static bool handsFree(const AppModel& model);
    // The talk button's click: start hands-free listening, bring up the window, or stop.
    static void talk(AppModel& model);
    // Width of the status label for 0, 1 or 2 trailing buttons.
    static double statusWidth(int buttons);
    // The count of lines `text` takes at the measuring width; counting may stop once it is
    // known to exceed `enough`.
    static int measuredLines(const std::string& text, int enough = 1 << 20);

    PetOverlay(AppModel& model, bool showsGlow, QWidget* parent = nullptr);
    ~PetOverlay() override;

    AppModel& model() const;
    bool showsGlow() const { return m_showsGlow; }
    // The size the content wants now (the panel's size without padding). The content is laid
    // out inside the contents margins; the margins stay clear for the shadows to fall into.
    QSize contentSize() const;
    QScrollArea* cardList() const { return m_scroll; }
    PetPill* pill() const { return m_pill; }
    // Brings the cards (kept by task id), the strip and the pill up to the model; runs on each
    // change of what the panel shows, keeping the list's scroll place.
    void refresh();
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The person's place in the card list: at the anchored end, or the card at the top of the
    // view and how far it is scrolled past.
    struct ListPlace {
        bool atAnchor = true;
        std::optional<std::string> id;
        double offset = 0;
    };
    void layoutParts();
    void rebuildCards(const std::vector<PetTask>& tasks);
    ListPlace listPlace() const;
    int keptValue(const ListPlace& place, int most) const;
    // What the panel itself paints around its parts: their frames and the cards' opacities.
    std::vector<QRect> shapes() const;

    QPointer<AppModel> m_model;
    bool m_showsGlow;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    std::vector<std::string> m_shownIds;
    std::vector<QWidget*> m_entries;
    CanceledToast* m_toast = nullptr;
    PetPill* m_pill = nullptr;
    bool m_anchoredBottom = false;
    bool m_scrollPlaced = false;
    std::optional<ListPlace> m_place;
    std::vector<double> m_cardTops;
    double m_listHeight = 0;
    std::vector<QRect> m_lastShapes;
    PaintCache m_cache; // the shadows and the pill's surface
    std::vector<int> m_shapeKey, m_drawnShapeKey; // this frame's shapes, and those the cache shows
};

} // namespace Pemblit
