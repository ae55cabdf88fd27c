// Bot: plays a level the way a player does, through the touch path only. It looks at the screen
// (camera rays over a grid of screen points: the toy each ray meets first, and its kind; the slot
// row; the item buttons and their badges; the tutorial's finger) and taps screen points. It never
// reads the pile's lists, so it cannot pick a toy the camera does not show.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/math/Vec.h"
#include "engine/physics/Physics.h"

namespace eng {
class GameObject;
class Headless;
}  // namespace eng

namespace game::sim {

class SimBattle;

enum class BotStrength { Random, Greedy, Lookahead };
// "random", "greedy", "lookahead"; nullopt for anything else.
std::optional<BotStrength> ParseBotStrength(std::string_view name);
const char* BotStrengthName(BotStrength strength);

struct BotOptions {
    BotStrength strength = BotStrength::Greedy;
    bool useItems = false;
    uint32_t seed = 1;  // The bot's own choices (the random bot's picks); never eng::Random.
    // Spacing of the perception grid, screen pixels: every toy a finger could aim at shows at
    // this spacing, and the rays cost no more than a quarter of the frames they watch.
    float gridPx = 32;
    int thinkFrames = 8;  // Frames between the end of one tap and the next look, at least.
    // A player's pace: seconds from one tap to the next, plus seconds per toy in sight (the eye
    // searches a bigger pile longer). Zero: as fast as thinkFrames allows.
    float secondsPerTap = 0;
    float secondsPerSeenToy = 0;
    int lookahead = 3;  // Picks searched by the lookahead bot.
};

// The object a tap at a screen point picks, as the battle screen resolves a press: null when a
// control is on top or no toy is under the point.
eng::GameObject* ToyAt(eng::Vec2 screen);

struct SeenToy {
    eng::GameObject* toy = nullptr;  // What the rays met (for the caller's checks, not the bot's).
    std::string kind;
    eng::Vec2 tapPoint;             // The grid point over this toy nearest the middle of its visible part.
    int rays = 0;                   // Grid points that meet it first: how much of it shows.
    std::vector<eng::Vec2> points;  // Those points, nearest the middle first.
};

struct SlotView {
    std::vector<std::string> kinds;  // The kinds in the slots still waiting for a third, once each...
    std::vector<int> counts;         // ...and how many of each.
    int used = 0;                    // Slots holding a toy.
    int open = 0;                    // Slots unlocked.
    int leaving = 0;                 // Of the used, toys of a complete three about to merge.
};

struct ItemButton {
    int index = 0;  // 0-based, in button order.
    int itemId = 0;
    eng::Vec2 centre;
    bool spent = false;  // The battle's uses of it are all gone.
};

struct BotView {
    std::vector<SeenToy> toys;
    SlotView slots;
    std::vector<ItemButton> items;
    std::optional<eng::Vec2> guideTap;  // The tutorial's finger, when it asks for a tap.
    float timeLeft = 0;                 // The clock on screen, seconds.
};

struct BotAction {
    enum class Kind { Wait, TapToy, TapItem, TapGuide } kind = Kind::Wait;
    eng::Vec2 point;
    const SeenToy* toy = nullptr;  // For TapToy.
    int itemIndex = -1;            // For TapItem.
};

// What a level played by the bot came to, read from the battle once it ended.
struct LevelRun {
    bool ended = false;  // A result came within the frame budget.
    bool win = false;
    float secondsUsed = 0;
    float timeLimit = 0;
    int merges = 0;
    int bestCombo = 0;
    int gold = 0;
    int stars = 0;
    int itemsUsed = 0;
    int taps = 0;
    int frames = 0;
};

class Bot {
public:
    explicit Bot(BotOptions options);

    BotView Look() const;  // At the options' grid spacing.
    BotView Look(float gridPx) const;
    BotAction Decide(const BotView& view);
    // Looks, decides and acts once: a tap is pressed, held one frame and released, then the bot
    // waits its think time. Returns what it did (Wait steps the think time too).
    BotAction Step(eng::Headless& app);
    BotAction Step(SimBattle& level);
    // Plays the open level to its result (or maxFrames).
    LevelRun Play(SimBattle& level, int maxFrames = 60 * 60 * 10);

    // Called with every toy tap just before it is pressed (the view still holds), and once the
    // press was applied, with the toy the battle screen took (tests).
    std::function<void(const SeenToy&)> onAim;
    std::function<void(const SeenToy&, eng::GameObject* pickedByScreen)> onToyTap;

private:
    const SeenToy* PickRandom(const BotView& view);
    const SeenToy* PickGreedy(const BotView& view) const;
    const SeenToy* PickLookahead(const BotView& view) const;
    std::optional<int> ItemToUse(const BotView& view, const SeenToy* pick) const;

    BotOptions options_;
    std::mt19937 rng_;
    // A look's grid points, their camera rays' origins and hits, kept between looks.
    mutable std::vector<eng::Vec2> grid_;
    mutable std::vector<eng::Vec3> origins_;
    mutable std::vector<eng::RaycastHit> hits_;
    int stuckLooks_ = 0;
};

}  // namespace game::sim
