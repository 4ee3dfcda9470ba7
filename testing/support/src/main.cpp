// GoogleTest main: every test runs in a temporary home of its own.
#include "qvrtest/home.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>

namespace {

class HomePerTest : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override { home_ = std::make_unique<qvrtest::TempHome>(); }
    void OnTestEnd(const ::testing::TestInfo&) override { home_.reset(); }

private:
    std::unique_ptr<qvrtest::TempHome> home_;
};

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleMock(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new HomePerTest);
    return RUN_ALL_TESTS();
}
