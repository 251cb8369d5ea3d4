#include "app/AppState.h"
#include "editions/zorva/AppState.h"
#include "params/Parameters.h"
#include "support/TestFixtures.h"

#include <optional>
#include <thread>

namespace
{
class ParametersContextTest : public vx_test::TempHome
{
protected:
    void TearDown() override
    {
        qdk_app::exchange_global_app_state (nullptr);
        TempHome::TearDown();
    }
};

// A parameter set reads settings and flags from the process-wide settings object, afresh on each
// call, until its owner gives it other hooks.
TEST_F (ParametersContextTest, DefaultHooksReadTheProcessWideSettings)
{
    qdk_midi::Parameters set ("Test");

    EXPECT_FALSE (set.context.get_bool_setting ("param_show_dirty"));
    EXPECT_FALSE (set.context.has_feature_flag ("capitalise_acronymns"));

    auto state = std::make_shared<qdk_vx::Zorva::AppState> (nullptr);
    qdk_app::exchange_global_app_state (state);

    EXPECT_FALSE (set.context.get_bool_setting ("param_show_dirty"));
    state->set_setting ("param_show_dirty", "1", false);
    EXPECT_TRUE (set.context.get_bool_setting ("param_show_dirty"));
    EXPECT_TRUE (set.context.has_feature_flag ("capitalise_acronymns"));
    EXPECT_FALSE (set.context.has_feature_flag ("no_such_flag"));
    EXPECT_FALSE (set.context.is_corvalt_family());
}
// A plug-in builds its table on the host's thread: a table row that posts its text change to the
// message thread and is then moved into the set must not be reached through the dropped row.
class ParameterRowTest : public vx_test::MessageLoop
{
};

TEST_F (ParameterRowTest, ACallPostedByATableRowIsDroppedWithTheRow)
{
    std::optional<qdk_midi::Parameter> kept;
    std::thread builder (
        [&kept]
        {
            qdk_midi::Parameter row ("/m1/name");
            row.set_val ("Macro1", false, false);
            kept.emplace (std::move (row));
        });
    builder.join();

    // Under the address sanitizer a delivery to the dropped row fails here.
    vx_test::runMessageLoopFor (100);
    ASSERT_TRUE (kept.has_value());
    EXPECT_EQ (kept->get_text(), "Macro1");
}
} // namespace
