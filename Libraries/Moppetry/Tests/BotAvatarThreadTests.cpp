// Frames of different avatars drawn on several threads at once come out as each drawn alone.

#include "Moppetry/BotAvatarClock.h"
#include "Moppetry/BotAvatarForm.h"
#include "Moppetry/BotAvatarModel.h"
#include "Moppetry/BotAvatarProps.h"
#include "Moppetry/BotAvatarSettings.h"

#include "TestApp.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Moppetry;

namespace {

struct Pet {
    BotAvatarType type;
    BotAvatarShading shading;
    double whirl;
    double seed;
};

// Every finish, a swirl, parts, and two pets of one type and colour sharing their cached shapes
// and palette.
const Pet pets[] = {
    {BotAvatarType::clover, BotAvatarShading::plastic, 0, 0.11},
    {BotAvatarType::droid, BotAvatarShading::plastic, 0, 0.23},
    {BotAvatarType::cat, BotAvatarShading::crisp, 0, 0.37},
    {BotAvatarType::cat, BotAvatarShading::crisp, 0, 0.41},
    {BotAvatarType::mech, BotAvatarShading::smooth, 1.2, 0.53},
    {BotAvatarType::ghost, BotAvatarShading::flat, 0.8, 0.67},
    {BotAvatarType::star, BotAvatarShading::plastic, 1, 0.79},
};
constexpr int frameCount = 50;
constexpr double size = 76;

std::shared_ptr<BotAvatarModel> model(const Pet& pet) {
    BotAvatarSettings s;
    s.type = pet.type;
    s.shading = pet.shading;
    s.size = size;
    s.interactive = false;
    s.whirl.strength = pet.whirl;
    auto m = BotAvatarModel::create(pet.seed);
    m->apply(BotAvatarProps::from(s, BotAvatarColorScheme::dark, 2, false));
    return m;
}

// The pet's first frames as the live view steps and draws them (at 30 frames a second).
std::vector<QImage> frames(BotAvatarModel& m) {
    std::vector<QImage> out;
    const int side = int(1.5 * size * 2);
    for (int i = 0; i < frameCount; ++i) {
        m.sim.update(1 / 30.0);
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        m.draw(painter, QSizeF(1.5 * size, 1.5 * size), i);
        painter.end();
        out.push_back(std::move(image));
    }
    return out;
}

} // namespace

TEST(BotAvatarThreads, FramesDrawnOnSeveralThreadsAtOnceMatchFramesDrawnAlone) {
    MoppetryTests::testApp();
    std::vector<std::shared_ptr<BotAvatarModel>> together, alone;
    for (const Pet& pet : pets) {
        together.push_back(model(pet));
        alone.push_back(model(pet));
    }
    waitForBotAvatarBakes(); // the plastic forms are ready for both runs alike
    const int64_t drawsBefore = BotAvatarClock::shared().stats().draws;

    // Together first, while the face shapes of these poses are still being made and cached.
    std::vector<std::vector<QImage>> drawnTogether(std::size(pets));
    std::vector<std::thread> threads;
    for (size_t i = 0; i < std::size(pets); ++i)
        threads.emplace_back([&, i] { drawnTogether[i] = frames(*together[i]); });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(BotAvatarClock::shared().stats().draws - drawsBefore, int64_t(std::size(pets)) * frameCount);

    for (size_t i = 0; i < std::size(pets); ++i) {
        const std::vector<QImage> drawnAlone = frames(*alone[i]);
        int differing = 0;
        for (int f = 0; f < frameCount; ++f) differing += drawnTogether[i][size_t(f)] != drawnAlone[size_t(f)];
        EXPECT_EQ(differing, 0) << rawValue(pets[i].type) << " " << rawValue(pets[i].shading) << " (pet " << i << ")";
    }
}
