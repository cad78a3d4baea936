#pragma once

#include "AppSupport/QuietModel.h"

#include <gtest/gtest.h>

namespace Pemblit::testsupport {

// For a test program whose every test draws or measures text: the application comes first.
class OffscreenApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ensureOffscreenApplication(); }
};

} // namespace Pemblit::testsupport
