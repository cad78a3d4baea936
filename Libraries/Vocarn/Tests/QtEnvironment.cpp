#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

namespace {

// One application object for the tests that paint or build widgets.
class QtEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "VocarnTests";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QApplication> m_app;
};

const auto* environment = testing::AddGlobalTestEnvironment(new QtEnvironment);

} // namespace
