#pragma once

#include <gtest/gtest.h>

#include <QApplication>

#include <memory>
#include <string>

namespace Pemblit::testsupport {

// One application object for a test program that paints or builds widgets, made before the first
// test and gone after the last. Register it once per program:
//   testing::AddGlobalTestEnvironment(new QtEnvironment("NameTests"));
class QtEnvironment : public testing::Environment {
public:
    explicit QtEnvironment(const char* program) : m_name(program) {}
    void SetUp() override
    {
        static int argc = 1;
        static char* argv[] = {m_name.data(), nullptr};
        m_app = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::string m_name;
    std::unique_ptr<QApplication> m_app;
};

} // namespace Pemblit::testsupport
